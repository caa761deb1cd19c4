// Field exchange between a dialog's controls and the members of its object:
// UpdateData(FALSE) shows the members in the controls, UpdateData(TRUE) reads
// the controls back into them.
#pragma once

#include <windows.h>

#include <string>

namespace wiz {

class Dialog;
class Wnd;

struct DataExchange {
    Dialog& dialog;
    bool saveAndValidate;  // true: controls into members
};

// A check box and an integer (0 unticked, 1 ticked, 2 indeterminate).
void ExchangeCheck(DataExchange& dx, int id, int& value);
// An edit box (or any window text) and a string.
void ExchangeText(DataExchange& dx, int id, std::string& value);
// Binds a control object to the dialog's control, once.
void ExchangeControl(DataExchange& dx, int id, Wnd& control);

}  // namespace wiz
