// A user interface that answers from a script and records what it was told.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shredix/ui/ShredixUI.h"

class ScriptedUI : public ShredixUI {
public:
    int ShowMessage(const std::string& text) override {
        messages.push_back(text);
        return 1;
    }
    bool ConfirmDestruction(const std::string& question, ItemList& items) override {
        questions.push_back(question);
        confirmedItems = items;
        return confirmAnswer;
    }
    int ShowError(const std::string& text) override {
        errors.push_back(text);
        if (errorAnswers.empty()) return 5;  // Ignore
        const int answer = errorAnswers.front();
        errorAnswers.pop_front();
        return answer;
    }
    bool ProgressCanBeShown() override { return displayAvailable; }
    void StartProgress(bool wiping) override {
        ++progressStarts;
        progressOpen = true;
    }
    void SetProgress(int completed, int total, const std::string& text) override {
        progressTexts.push_back(text);
    }
    bool IsCancelled() override {
        ++polls;
        return progressOpen && cancelAtPoll > 0 && polls >= cancelAtPoll;
    }
    void StopProgress() override { progressOpen = false; }
    void NoteIgnoredError(const std::string& text) override { ignored.push_back(text); }
    void ShowHelp() override { ++helpShown; }

    // Script.
    bool confirmAnswer = true;
    std::deque<int> errorAnswers;
    int cancelAtPoll = 0;  // 0: never
    bool displayAvailable = true;

    // Record.
    std::vector<std::string> messages, questions, errors, progressTexts, ignored;
    ItemList confirmedItems;
    int progressStarts = 0;
    bool progressOpen = false;
    int polls = 0;
    int helpShown = 0;
};
