// The dialog implementation of the user interface.
#pragma once

#include "shredix/ui/ShredixUI.h"

class ShredixGUI : public ShredixUI {
public:
    ShredixGUI() = default;
    ~ShredixGUI() override;

    int ShowMessage(const std::string& text) override;
    bool ConfirmDestruction(const std::string& question, ItemList& items) override;
    int ShowError(const std::string& text) override;
};
