#pragma once
/* Ids of the settings dialog, shared by its resource script and its code
   (the resource compiler reads this file too, so it holds only defines). */
#define QUORLEND_IDD_CONFIGURATION 101
#define QUORLEND_IDC_BLUE 1003
#define QUORLEND_IDC_GREEN 1004
#define QUORLEND_IDC_RED 1005
