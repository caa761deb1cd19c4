// Resource and control numbers of the main program.
#pragma once

#define IDA_PROGRESS 100
#define IDD_CONFIRM 103
#define IDD_MESSAGE 104
#define IDB_TICK 105
#define IDB_EMPTY 106
#define IDI_LOGO 128
#define IDI_CAN 129

#define IDC_ITEM_LIST 1001
#define IDC_MESSAGE_TEXT 1002
#define IDC_SETTINGS_LINK 1004
