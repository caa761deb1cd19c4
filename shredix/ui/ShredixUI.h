// Everything the main program tells or asks the user goes through this interface.
#pragma once

#include <string>
#include <vector>

using ItemList = std::vector<std::string>;

class ShredixUI {
public:
    ShredixUI() = default;
    ShredixUI(const ShredixUI&) = delete;
    ShredixUI& operator=(const ShredixUI&) = delete;

    virtual ~ShredixUI() = default;
    // 1 after Ok, 2 after Escape, -1 when nothing could be shown.
    virtual int ShowMessage(const std::string& text) = 0;
    // True when the user agreed; the list then holds only the items left ticked.
    virtual bool ConfirmDestruction(const std::string& question, ItemList& items) = 0;
    // Abort (3), Retry (4) or Ignore (5).
    virtual int ShowError(const std::string& text) = 0;
    // False when this session has no display to show a window on: the
    // progress display is then not started at all.
    virtual bool ProgressCanBeShown() { return true; }
    virtual void StartProgress(bool wiping) {}
    virtual void SetProgress(int completed, int total, const std::string& text) {}
    virtual bool IsCancelled() { return false; }
    virtual void StopProgress() {}
    virtual void NoteIgnoredError(const std::string& text) {}
    virtual void ShowHelp() {}
    virtual void NoteCurrentItem(const std::string& path) {}
};
