// The controller over the real document with a recording canvas and scripted dialogs, the view set
// so that whole world units fall on whole pixels; clicks are given at world points.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadcam/VexaUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "geometry/FigureUnit.h"

struct TClick {
    double X, Y;
    TMouseButton Button = mbLeft;
};

struct TSeg {
    double Sx, Sy, Ex, Ey;
};

class VexaClicks : public ::testing::Test {
protected:
    VexaClicks() {
        v.Canvas = &canvas;
        v.SetDialogs(&dialogs);
        v.Init(600, 800);
        resetView();
    }

    // Whole world units fall on whole pixels, so a click lands exactly on its point.
    void resetView() {
        TViewInfo &view = v.Draw->View;
        view.Scale = 8;
        view.OrgX = 400;
        view.OrgY = 300;
        view.OffX = view.OffY = 0;
    }
    void click(double x, double y, TMouseButton button = mbLeft) {
        int sx = 0, sy = 0;
        WorldToScreen(sx, sy, v.Draw->View, x, y);
        v.MouseMove(false, sx, sy);
        v.MouseDown(button, false, sx, sy);
    }
    void clicks(const std::vector<TClick> &list) {
        for (const TClick &c : list)
            click(c.X, c.Y, c.Button);
    }
    void rightClick() { click(0, 0, mbRight); }
    // Lines typed into the command edit, each ended with Enter.
    void type(const std::vector<std::string> &texts) {
        for (const std::string &t : texts) {
            v.InputText = t;
            v.ProcessInput();
        }
    }

    std::vector<TSeg> lines() const {
        std::vector<TSeg> out;
        for (int i = 0; i < v.Draw->Graph.Count(); ++i)
            if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'L') {
                const auto *l = static_cast<const TLineNode *>(n);
                out.push_back({l->Sx, l->Sy, l->Ex, l->Ey});
            }
        return out;
    }
    int countOf(char tag) const {
        int n = 0;
        for (int i = 0; i < v.Draw->Graph.Count(); ++i)
            if (const TGraphNode *node = v.Draw->Graph.GetNode(i); node && node->Tag == tag)
                ++n;
        return n;
    }
    // The slots of the traces, in slot order.
    std::vector<int> traces() const {
        std::vector<int> out;
        for (int i = 0; i < v.Draw->Graph.Count(); ++i)
            if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
                out.push_back(i);
        return out;
    }
    const TArcNode *lastArc() const {
        for (int i = v.Draw->Graph.Count() - 1; i >= 0; --i)
            if (TArcNode *a = v.Draw->Graph.GetArc(i))
                return a;
        return nullptr;
    }
    const TCircleNode *lastCircle() const {
        for (int i = v.Draw->Graph.Count() - 1; i >= 0; --i)
            if (TCircleNode *c = v.Draw->Graph.GetCircle(i))
                return c;
        return nullptr;
    }

    TRecordingCanvas canvas;
    TScriptedDialogs dialogs;
    TVexa v;
};
