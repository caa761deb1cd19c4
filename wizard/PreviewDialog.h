// The preview of an Auto-Cleaner run, opened by "Preview..." on Step 2: what
// a run with the given settings would destroy and what it would leave, as the
// installed main program finds it (PreviewProcess), grouped by item, with
// sizes and totals. The list fills in while the main program walks; Cancel
// stops the walk (and then closes the window), Copy puts the list on the
// clipboard as text. Nothing is saved and nothing is destroyed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/Owners.h"
#include "wizard/PreviewList.h"
#include "wizard/PreviewProcess.h"
#include "wizard/framework/Dialog.h"
#include "wizard/resource.h"

class CPreviewDialog : public wiz::Dialog {
public:
    // folder: the installation folder (empty when there is none); settings:
    // the settings text the main program is to preview.
    CPreviewDialog(const std::string& folder, const std::string& settings);

    INT_PTR DoModal(HWND parent);

    const PreviewList& List() const { return list_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCmdMsg(UINT id, UINT code, bool query) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnCopy();
    void StartPreview();
    // Takes what the main program reported since the last tick into the list.
    void Poll();
    void ShowState();
    void SetItemText(int id, const std::string& text);
    void AddColumns();
    bool OnNotify(const NMHDR& header, LRESULT& result);
    // Keeps the controls where the template put them relative to the
    // window's edges: the list takes what the window gains.
    void Layout(int width, int height);

    static const wiz::CommandEntry<CPreviewDialog> kMessageMap[];

    std::string folder_;
    std::string settings_;
    PreviewList list_;
    PreviewProcess process_;
    HWND listView_ = nullptr;
    size_t shownRows_ = 0;
    sx::UniqueGdiObject groupFont_;
    // The template's client size, its window size and each control's place in it.
    SIZE templateClient_ = {};
    SIZE minimumWindow_ = {};
    struct Placed {
        HWND control;
        RECT rect;
    };
    std::vector<Placed> placed_;
    int fixedColumnsWidth_ = 0;
};
