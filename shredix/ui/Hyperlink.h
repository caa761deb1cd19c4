// Turns a static text control into a label that looks and acts like a web
// link: dark blue, underlined while the mouse is over it, a hand cursor, and
// a click that reaches the dialog as WM_COMMAND (control id, STN_CLICKED).
// All state lives in window properties.
#pragma once

#include <windows.h>

int MakeHyperlink(HWND label);
void MakeHyperlinkItem(HWND dialog, int controlId);

LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HyperlinkLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam);

// The link colour.
const COLORREF kHyperlinkColour = RGB(0, 0, 192);
