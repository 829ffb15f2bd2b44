// A dialog service for tests: answers from a script and records every text it is shown.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "drawing/DrawDialogs.h"

class TScriptedDialogs : public TDrawDialogs {
public:
    std::vector<std::string> Texts;         // every text, in order: warnings, questions, captions, prompts
    std::deque<bool> Answers;               // Yes/No answers; No once used up
    std::deque<std::string> Inputs;         // typed answers; the default once used up
    std::vector<std::pair<int, int>> Warps; // every pointer warp asked for
    std::deque<TAnswer> ThreeWay;           // Yes/No/Cancel answers; Cancel once used up
    std::deque<std::string> Files;          // files chosen in file dialogs; cancelled once used up
    std::vector<TFileRequest> FileRequests; // every file dialog, as asked
    std::vector<int> Shapes;                // every pointer shape set
    bool HasCursor = false;                 // GetCursorPos answers CursorX, CursorY
    int CursorX = 0, CursorY = 0;

    void ShowWarning(const std::string &Text) override { Texts.push_back(Text); }
    void ShowInformation(const std::string &Text) override { Texts.push_back(Text); }
    bool AskYesNo(const std::string &Text, TIcon) override {
        Texts.push_back(Text);
        if (Answers.empty())
            return false;
        bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::string InputBox(const std::string &Caption, const std::string &Prompt,
                         const std::string &Default) override {
        Texts.push_back(Caption);
        Texts.push_back(Prompt);
        if (Inputs.empty())
            return Default;
        std::string s = Inputs.front();
        Inputs.pop_front();
        return s;
    }
    bool SetCursorPos(int X, int Y) override {
        Warps.emplace_back(X, Y);
        return true;
    }
    TAnswer AskYesNoCancel(const std::string &Text) override {
        Texts.push_back(Text);
        if (ThreeWay.empty())
            return TAnswer::Cancel;
        TAnswer a = ThreeWay.front();
        ThreeWay.pop_front();
        return a;
    }
    bool OpenFileDialog(TFileRequest &Request) override { return chooseFile(Request); }
    bool SaveFileDialog(TFileRequest &Request) override { return chooseFile(Request); }
    bool GetCursorPos(int &X, int &Y) override {
        if (!HasCursor)
            return false;
        X = CursorX;
        Y = CursorY;
        return true;
    }
    void SetCursorShape(int Shape) override { Shapes.push_back(Shape); }

private:
    bool chooseFile(TFileRequest &request) {
        FileRequests.push_back(request);
        if (Files.empty())
            return false;
        request.FileName = Files.front();
        Files.pop_front();
        return true;
    }
};
