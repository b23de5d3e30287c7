// The settings dialog of the real QUORLEND.SPI in a real window:
//   host_dialog_drive MODULE HANDSHAKE-FOLDER
// The main thread loads the module and calls ConfigurationDlg(owner, 1) as a
// host does; a second thread finds the dialog by its caption and drives it
// with window messages, like a person at the keyboard. Midway through the
// first opening it creates HANDSHAKE-FOLDER\dialog-open and waits for
// HANDSHAKE-FOLDER\screenshot-taken, so that the script around it can take a
// picture of the screen. The BIN archive for the DIFF check is written into
// the same folder. Prints one line per check; exits 1 when any failed.
#include "tests/settings/HostRegistry.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quorlend::host;

// FindDialog searches for exactly this caption, so a dialog with another title counts as not
// opened.
constexpr char DialogCaption[] = "Quorlend Configurations";
// Control numbers of the three edit fields; they must match those in the module's dialog.
constexpr int BlueField = 1003, GreenField = 1004, RedField = 1005;
// In the same order as FieldNames, since both are read with one index.
constexpr int Fields[3] = {BlueField, GreenField, RedField};
constexpr const char* FieldNames[3] = {"blue", "green", "red"};

// Atomic because the main thread and the driver thread both report through Check.
std::atomic<int> failures{0};

// Records a failure and goes on, so one run reports as many problems as it can. Callers that
// cannot continue must return by themselves. The flush keeps the lines already printed if the
// program hangs or dies later.
void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

using ConfigurationDlgFn = int(WINAPI*)(HWND parent, int function);
using ProgressFn = int(WINAPI*)(int, int, LONG);
using GetArchiveInfoFn = int(WINAPI*)(const char* path, LONG offset, UINT flags,
                                      HGLOBAL* listHandle);
using GetFileFn = int(WINAPI*)(const char* path, LONG position, HGLOBAL* memberHandle, UINT flags,
                               ProgressFn progressCallback, LONG callbackData);

// Gives null when the module lacks the name; main tests for that before any call. The step through
// void (*)() avoids a compiler warning about casting between unlike function types.
template <typename Fn> Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// --- What the second thread does with an open dialog ----------------------

std::string Text(HWND window) {
    // Zeroed, so the result is an empty string if the message fails, for instance because the
    // window is gone.
    char text[64] = {};
    // The dialog belongs to the main thread, so this call waits until that thread's message loop
    // has answered.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string FieldText(HWND dialog, int id) {
    return Text(GetDlgItem(dialog, id));
}

// The dialog shows its verdict on the three fields only through the state of this button.
bool OkEnabled(HWND dialog) {
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
}

// Replaces the field's whole text by typing: select all, then one WM_CHAR
// per character (a backspace first when the new text is empty).
void Type(HWND dialog, int id, const char* text) {
    HWND field = GetDlgItem(dialog, id);
    // Selects everything, so the first character typed replaces the old text instead of being
    // added to it.
    SendMessageA(field, EM_SETSEL, 0, -1);
    if (text[0] == '\0')
        SendMessageA(field, WM_CHAR, VK_BACK, 0);
    // WM_CHAR goes through the edit field's own limits on length and digits, which setting the
    // text directly would bypass. Each message is sent, not posted, so the field has handled it
    // before the next one goes out.
    for (const char* c = text; *c; ++c)
        SendMessageA(field, WM_CHAR, WPARAM(static_cast<unsigned char>(*c)), 0);
}

// Compares text and not numbers, so "010" would not pass for "10". The argument order is that of
// Fields.
void CheckFields(HWND dialog, const char* blue, const char* green, const char* red,
                 const std::string& when) {
    const char* expected[3] = {blue, green, red};
    for (int i = 0; i < 3; ++i) {
        std::string shown = FieldText(dialog, Fields[i]);
        Check(shown == expected[i], when + ": the " + FieldNames[i] + " field shows \"" + shown +
                                        "\", expected \"" + expected[i] + "\"");
    }
}

// Reads the button as it is now. Type returns only after its messages were handled, so no waiting
// is needed in between.
void CheckOk(HWND dialog, bool enabled, const std::string& when) {
    Check(OkEnabled(dialog) == enabled, when + ": OK is " + (OkEnabled(dialog) ? "en" : "dis") +
                                            "abled, expected " + (enabled ? "en" : "dis") +
                                            "abled");
}

HWND FindDialog() {
    for (int i = 0; i < 400; ++i) { // up to 20 seconds
        // "#32770" is the window class Windows gives to dialog boxes. Requiring the window to be
        // visible as well keeps the driver from working on a dialog that is still being set up.
        HWND dialog = FindWindowA("#32770", DialogCaption);
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        Sleep(50);
    }
    // The time is up; DriveDialog reports it as a failed check.
    return nullptr;
}

// Looks for the file every 50 milliseconds. With 60000 that makes 1200 looks, somewhat over a
// minute in all.
bool WaitForFile(const std::string& path, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 50) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

// Set in main before any driver thread starts and not changed while one runs, so both threads can
// read it, like ownerWindow, without a lock.
std::string handshakeFolder;
HWND ownerWindow = nullptr;

// Expects the default colour, so it has to run on a deleted settings key and before any other
// opening. It leaves changed values in the fields and cancels, which AfterCancel relies on.
void FirstOpening(HWND dialog) {
    const std::string when = "first opening";
    Check(GetWindow(dialog, GW_OWNER) == ownerWindow, when + ": the host's window owns the dialog");
    CheckFields(dialog, "0", "255", "0", when);
    CheckOk(dialog, true, when);

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTW face = {};
    // The font object keeps the face name that was asked for, even where the system draws with a
    // substitute, so this check does not depend on the fonts installed.
    Check(font && GetObjectW(font, sizeof face, &face) != 0 &&
              std::wstring(face.lfFaceName) == L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
          when + ": the dialog asked for the font \xef\xbc\xad\xef\xbc\xb3 "
                 "\xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf");

    // The screenshot shows the dialog as it first opened.
    HANDLE marker = CreateFileA((handshakeFolder + "\\dialog-open").c_str(), GENERIC_WRITE, 0,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(marker != INVALID_HANDLE_VALUE, "handshake file created");
    if (marker != INVALID_HANDLE_VALUE)
        CloseHandle(marker);
    // Nothing may be typed before this returns, or the picture would show changed fields.
    Check(WaitForFile(handshakeFolder + "\\screenshot-taken", 60000), "screenshot taken");

    // Each field goes back to its first value after its turn, so OK depends on one field at a
    // time.
    const char* original[3] = {"0", "255", "0"};
    for (int i = 0; i < 3; ++i) {
        const std::string field = std::string("the ") + FieldNames[i] + " field";
        Type(dialog, Fields[i], "");
        Check(FieldText(dialog, Fields[i]).empty(), field + " emptied");
        CheckOk(dialog, false, field + " empty");
        Type(dialog, Fields[i], "256");
        // 256 is the smallest value refused and 255, tried next, the largest one allowed.
        CheckOk(dialog, false, field + " at 256");
        Type(dialog, Fields[i], "255");
        CheckOk(dialog, true, field + " at 255");
        Type(dialog, Fields[i], "999");
        CheckOk(dialog, false, field + " at 999");
        Type(dialog, Fields[i], original[i]);
        CheckOk(dialog, true, field + " back at " + original[i]);
    }
    // All three are read even when one is empty.
    Type(dialog, BlueField, "");
    Type(dialog, RedField, "300");
    CheckOk(dialog, false, "blue empty, red at 300");
    // Correcting one field must not enable OK while another is still wrong.
    Type(dialog, BlueField, "1");
    CheckOk(dialog, false, "blue at 1, red still at 300");
    Type(dialog, RedField, "3");
    CheckOk(dialog, true, "blue at 1, red at 3");
    // The fields take three digits and nothing else.
    Type(dialog, GreenField, "1234");
    Check(FieldText(dialog, GreenField) == "123",
          "typing 1234 leaves \"" + FieldText(dialog, GreenField) + "\", expected \"123\"");
    Type(dialog, GreenField, "4x2");
    Check(FieldText(dialog, GreenField) == "42",
          "typing 4x2 leaves \"" + FieldText(dialog, GreenField) + "\", expected \"42\"");
    // These values are valid and all differ from 0, 255, 0, so a Cancel that kept any of them
    // would show at the next opening.
    CheckFields(dialog, "1", "42", "3", "before Cancel");
    CheckOk(dialog, true, "before Cancel");
    SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

// Sets the colour that the rest of the run depends on: CheckDiffBackground, AfterOk and the final
// look into the registry all expect 10, 20, 30.
void AfterCancel(HWND dialog) {
    // Cancel left the colour as it was.
    CheckFields(dialog, "0", "255", "0", "reopened after Cancel");
    CheckOk(dialog, true, "reopened after Cancel");
    Type(dialog, BlueField, "10");
    Type(dialog, GreenField, "20");
    Type(dialog, RedField, "30");
    CheckFields(dialog, "10", "20", "30", "typed 10, 20, 30");
    CheckOk(dialog, true, "typed 10, 20, 30");
    SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

void AfterOk(HWND dialog) {
    CheckFields(dialog, "10", "20", "30", "reopened after OK");
    CheckOk(dialog, true, "reopened after OK");
    // A valid number, so it could have been saved. That closing dropped it shows in main, which
    // expects Red to be 30 after the unload.
    Type(dialog, RedField, "99");
    // Closed from the title bar: the colour stays.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// One showing of the dialog: the name used in messages and the function that drives it. That
// function must end by closing the dialog, because the main thread is held inside ConfigurationDlg
// until then.
struct Opening {
    const char* name;
    void (*drive)(HWND dialog);
};

// Body of the driver thread. Its parameter points to the caller's Opening, which must stay alive
// while the thread runs. Results travel through Check, not through the return value.
DWORD WINAPI DriveDialog(void* parameter) {
    const Opening& opening = *static_cast<const Opening*>(parameter);
    // The thread starts before the dialog exists, hence a search that waits.
    HWND dialog = FindDialog();
    Check(dialog != nullptr,
          std::string(opening.name) + ": a window captioned \"" + DialogCaption + "\" opened");
    if (!dialog)
        return 0;
    opening.drive(dialog);
    // Whatever went wrong, the dialog must close so that the host goes on.
    for (int i = 0; i < 100 && IsWindow(dialog); ++i)
        Sleep(50);
    // Still open after 100 waits of 50 milliseconds, about 5 seconds. The Cancel command is
    // posted, so this thread does not get stuck behind a dialog that no longer answers.
    if (IsWindow(dialog)) {
        Check(false, std::string(opening.name) + ": the dialog closed");
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

// --- The host's side ----------------------------------------------------------

void OpenAndDrive(ConfigurationDlgFn configurationDlg, const Opening& opening) {
    // The driver has to start first: the call below does not return until the dialog is closed, so
    // nothing after it could work the dialog.
    HANDLE driver =
        CreateThread(nullptr, 0, DriveDialog, const_cast<Opening*>(&opening), 0, nullptr);
    // Without a driver nobody would close the dialog, so it is not opened at all.
    Check(driver != nullptr, std::string(opening.name) + ": driver thread started");
    if (!driver)
        return;
    int result = configurationDlg(ownerWindow, 1);
    Check(result == 0, std::string(opening.name) + ": ConfigurationDlg(owner, 1) returned " +
                           std::to_string(result));
    // Keeps the openings apart: the next one should not start while this driver may still be
    // looking for a window with the same caption.
    Check(WaitForSingleObject(driver, 60000) == WAIT_OBJECT_0,
          std::string(opening.name) + ": driver thread finished");
    CloseHandle(driver);
}

std::atomic<int> windowsCreated{0};

// Windows calls this before it creates a window on the hooked thread. The call is passed on and
// its answer returned unchanged, because a non-zero answer would stop the creation.
LRESULT CALLBACK CountCreations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND)
        ++windowsCreated;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts windows being created rather than looking for visible ones, so a dialog that is made and
// closed again at once is noticed too.
void CheckOtherFunctionsShowNothing(ConfigurationDlgFn configurationDlg) {
    // Limited to the current thread, the one that calls ConfigurationDlg; a hook on a thread of
    // its own process needs no module handle.
    HHOOK hook = SetWindowsHookExA(WH_CBT, CountCreations, nullptr, GetCurrentThreadId());
    Check(hook != nullptr, "window creation hook installed");
    // The neighbours of 1, the one code that opens the dialog.
    for (int function : {0, 2}) {
        windowsCreated = 0;
        int result = configurationDlg(ownerWindow, function);
        Check(result == -1, "ConfigurationDlg(owner, " + std::to_string(function) + ") returned " +
                                std::to_string(result));
        Check(windowsCreated == 0, "ConfigurationDlg(owner, " + std::to_string(function) +
                                       ") created " + std::to_string(windowsCreated.load()) +
                                       " windows");
    }
    if (hook)
        UnhookWindowsHookEx(hook);
}

// Puts the value together byte by byte, so the address need not be aligned.
uint32_t Le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// A 3 x 2 picture of 32-bit pixels with only its top row and the middle of
// the bottom row given; the other two pixels show the background.
quorlend::testing::DiffImage SparsePicture() {
    quorlend::testing::DiffImage image;
    image.width = 3;
    image.height = 2;
    image.bitCount = 32;
    for (uint8_t i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(), {uint8_t(0x40 + i), 0x50, 0x60, 0});
    // Row by row from the top: pixels 0 to 2 are the top row, 3 to 5 the bottom one, of which only
    // 4 is given.
    image.present = {true, true, true, false, true, false};
    return image;
}

// Writes a BIN archive whose only member decodes to SparsePicture's DIFF
// image, and extracts that member the way a host does.
void CheckDiffBackground(GetArchiveInfoFn getArchiveInfo, GetFileFn getFile) {
    using namespace quorlend::testing;
    const DiffImage image = SparsePicture();
    const Bytes archive = WriteBinArchive({BinMember{"SPARSE.DIF", LzwEncode(EncodeDiff(image))}});
    const std::string path = handshakeFolder + "\\sparse.bin";
    {
        // The inner block closes the file before the module opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        Check(bool(out), "BIN archive with a DIFF member written");
    }
    HGLOBAL list = nullptr;
    int result = getArchiveInfo(path.c_str(), 0, 0, &list);
    Check(result == 0 && list,
          "GetArchiveInfo of the BIN archive returned " + std::to_string(result));
    if (result != 0 || !list)
        return;
    const auto* records = static_cast<const uint8_t*>(GlobalLock(list));
    // The member's position is read from byte 8 of the first record. The archive has one member,
    // so no search is needed.
    const LONG position = records ? LONG(Le32(records + 8)) : 0;
    GlobalUnlock(list);
    // The list was allocated by the module but is the caller's to free; the same holds for the
    // member's block below.
    GlobalFree(list);

    HGLOBAL block = nullptr;
    // With these flags the third argument receives a memory block, not the name of a folder.
    result = getFile(path.c_str(), position, &block, 0x100, nullptr, 0);
    Check(result == 0 && block, "GetFile of the DIFF member returned " + std::to_string(result));
    if (result != 0 || !block)
        return;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    const SIZE_T size = GlobalSize(block);
    // Three pixels of four bytes in two rows, 24 bytes. A row of 12 is already a multiple of four,
    // so the BMP format adds no padding.
    const uint32_t pixelBytes = 3 * 4 * 2;
    // A BMP file starts with 14 bytes of file header and 40 of picture header, so the pixels begin
    // at 54, the number stored at byte 10. The whole file is 54 + 24 = 78 bytes.
    Check(bytes && size == 54 + pixelBytes && bytes[0] == 'B' && bytes[1] == 'M' &&
              Le32(bytes + 10) == 54,
          "the DIFF member came out as a BMP file of " + std::to_string(54 + pixelBytes) +
              " bytes");
    if (bytes && size == 54 + pixelBytes) {
        // The pixel area starts with the bottom row: its first and last
        // pixels are the background.
        for (uint32_t offset : {54u, 54u + 8}) {
            char shown[64];
            std::snprintf(shown, sizeof shown, "%u, %u, %u, %u", bytes[offset], bytes[offset + 1],
                          bytes[offset + 2], bytes[offset + 3]);
            Check(bytes[offset] == 10 && bytes[offset + 1] == 20 && bytes[offset + 2] == 30 &&
                      bytes[offset + 3] == 0,
                  "the background pixel at byte " + std::to_string(offset) + " holds " + shown +
                      ", expected 10, 20, 30, 0");
        }
        // The colour holds red, green and blue from high to low: 1E is 30, 14 is 20 and 0A is 10.
        const Bytes expected = ExpectedBmpPixels(image, 0x001E140A);
        Check(Bytes(bytes + 54, bytes + size) == expected,
              "the whole pixel area is the picture over blue 10, green 20, red 30");
    }
    GlobalUnlock(block);
    GlobalFree(block);
}

// An empty answer from DescribeDwordValue means the key holds the value as expected; anything else
// is the reason, added to the message.
void CheckStored(const char* name, uint32_t value) {
    std::string problem = DescribeDwordValue(name, value);
    Check(problem.empty(), std::string("after unload the key holds ") + name + " = " +
                               std::to_string(value) +
                               (problem.empty() ? "" : " (" + problem + ")"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: host_dialog_drive MODULE HANDSHAKE-FOLDER\n");
        return 2;
    }
    handshakeFolder = argv[2];
    // With the key gone the module starts from its default colour, which FirstOpening expects to
    // see.
    Check(DeleteSettingsKey(), "the settings key is gone before the module loads");

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuorlendTestHost";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    RegisterClassA(&windowClass);
    // Created on the main thread, which also calls ConfigurationDlg, as a host with its own window
    // would.
    ownerWindow = CreateWindowExA(0, "QuorlendTestHost", "Quorlend test host",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 480, 280, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    Check(ownerWindow != nullptr, "host window created");

    HMODULE module = LoadLibraryA(argv[1]);
    Check(module != nullptr, std::string("LoadLibraryA(") + argv[1] + ")");
    if (!module)
        return 1;
    auto configurationDlg = Export<ConfigurationDlgFn>(module, "ConfigurationDlg");
    auto getArchiveInfo = Export<GetArchiveInfoFn>(module, "GetArchiveInfo");
    auto getFile = Export<GetFileFn>(module, "GetFile");
    Check(configurationDlg && getArchiveInfo && getFile,
          "ConfigurationDlg, GetArchiveInfo and GetFile exported");
    // The checks below call all three, so a missing one ends the run here.
    if (!configurationDlg || !getArchiveInfo || !getFile)
        return 1;

    // The order from here on matters, since each opening expects the colour the one before it
    // left.
    CheckOtherFunctionsShowNothing(configurationDlg);
    OpenAndDrive(configurationDlg, Opening{"first opening", FirstOpening});
    OpenAndDrive(configurationDlg, Opening{"after Cancel", AfterCancel});
    // OK took effect at once: the next DIFF conversion uses the new colour.
    CheckDiffBackground(getArchiveInfo, getFile);
    OpenAndDrive(configurationDlg, Opening{"after OK", AfterOk});

    // The colour is looked up in the registry only after the unload, when the module has had its
    // last chance to save it.
    FreeLibrary(module);
    CheckStored("Blue", 10);
    CheckStored("Green", 20);
    CheckStored("Red", 30);
    DestroyWindow(ownerWindow);

    std::printf("%d check(s) failed\n", failures.load());
    // Any number of failures becomes 1, so the count cannot be mistaken for the 2 of a wrong call.
    return failures ? 1 : 0;
}
