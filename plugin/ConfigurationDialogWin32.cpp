// The settings dialog: template 101 of the module's resources, three fields
// for blue, green and red and the OK and Cancel buttons.
#include "plugin/ConfigurationDialog.h"
#include "plugin/ConfigurationDialogIds.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"

#include <windows.h>

namespace quorlend {
namespace {

// In the order of ColorField: blue, green, red.
constexpr int FieldIds[ColorFieldCount] = {QUORLEND_IDC_BLUE, QUORLEND_IDC_GREEN, QUORLEND_IDC_RED};

UINT FieldNumber(HWND dialog, int id) {
    // No check of the conversion: a text that is no number reads as 0.
    return GetDlgItemInt(dialog, id, nullptr, FALSE);
}

void UpdateOkButton(HWND dialog) {
    ColorFieldInput fields[ColorFieldCount];
    for (uint32_t i = 0; i < ColorFieldCount; ++i) {
        fields[i].textLength = uint32_t(GetWindowTextLengthA(GetDlgItem(dialog, FieldIds[i])));
        fields[i].value = FieldNumber(dialog, FieldIds[i]);
    }
    EnableWindow(GetDlgItem(dialog, IDOK), IsValidColorInput(fields) ? TRUE : FALSE);
}

} // namespace

INT_PTR CALLBACK ConfigurationDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG: {
        for (int id : FieldIds)
            SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
        uint32_t color = BackgroundColor.load();
        SetDlgItemInt(dialog, QUORLEND_IDC_BLUE, BlueOf(color), FALSE);
        SetDlgItemInt(dialog, QUORLEND_IDC_GREEN, GreenOf(color), FALSE);
        SetDlgItemInt(dialog, QUORLEND_IDC_RED, RedOf(color), FALSE);
        return TRUE; // the dialog manager places the focus
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK is enabled only for valid input, so the fields are not checked again.
            BackgroundColor.store(MakeBackgroundColor(FieldNumber(dialog, QUORLEND_IDC_BLUE),
                                                      FieldNumber(dialog, QUORLEND_IDC_GREEN),
                                                      FieldNumber(dialog, QUORLEND_IDC_RED)));
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        case QUORLEND_IDC_BLUE:
        case QUORLEND_IDC_GREEN:
        case QUORLEND_IDC_RED:
            if (HIWORD(wParam) != EN_UPDATE)
                return FALSE;
            UpdateOkButton(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

void ShowConfigurationDialog(platform::WindowHandle parent) {
    // If the dialog cannot be shown there is nothing to report.
    DialogBoxParamA(static_cast<HINSTANCE>(ModuleInstance()),
                    MAKEINTRESOURCEA(QUORLEND_IDD_CONFIGURATION), static_cast<HWND>(parent),
                    ConfigurationDialogProc, 0);
}

} // namespace quorlend
