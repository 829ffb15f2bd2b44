// The prompt shown in front of the command edit: what the next click or typed value of the running
// command is, by command, its sub-mode option and the step.
#include "cadcam/VexaUnit.h"

#include <iterator>

namespace {

// Each of these texts is returned from more than one place in the functions and table below, so
// rewording one changes the prompt of several commands or sub-modes at once.
const char *const SelectObjects = "Select objects:";
const char *const FirstTangential = "First point(tangential point):";
const char *const SecondTangential = "Second point(tangential point):";
const char *const ThirdTangential = "Third point(tangential point):";
const char *const SecondOrLength = "Second point（tangential point）or length:";
const char *const ThirdOrRadius = "Third point(tangential point)or radius:";
const char *const SelectFirstLine = "Select first line:";
const char *const SelectSecondLine = "Select second line:";
const char *const CenterText = "Center:";
const char *const SelectText = "Select:";
const char *const GiveBase = "Give base:";

// nullptr: no entry, the prompt stays.
const char *linePrompt(const TVexa &v, int step) {
    // LineType picks the construction and step the input within it. A sub-mode value outside the
    // tested range drops through to nullptr, so the text of the step before stays on screen.
    switch (v.LineType) {
    case 0:
        if (step == 0)
            return "First point(Tangential,Perpendicular):";
        if (step == 1)
            return "Next point(Tangential,Perpendicular):";
        return nullptr;
    case 1:
        if (step == 0)
            return SelectObjects;
        // ParallelMode 0 takes a distance or a point, 1 a start point. With ParallelMode 2 the
        // test fails, step 2 does not match either, and the result is nullptr.
        if (step == 1 && v.ParallelMode <= 1)
            return v.ParallelMode == 0 ? "Input distance or point:" : "Input start point of parallel line:";
        if (step == 2 && v.ParallelToLine <= 1)
            return v.ParallelToLine == 0 ? "Input end point of parallel line:" : SelectObjects;
        return nullptr;
    case 2:
        // AngleMode 2 selects an object first, which moves the point prompts one step later. With
        // AngleLineToLine 0 it asks for object, first point, then second point or length at steps
        // 0, 1 and 2; modes 0 and 1 ask for the first point at step 0 and the second at step 1.
        if (step == 0 && v.AngleMode <= 2)
            return v.AngleMode == 2 ? SelectObjects : FirstTangential;
        if (step == 1) {
            // Tested before AngleMode, so with AngleLineToLine 1 step 1 asks for objects in every
            // angle mode.
            if (v.AngleLineToLine == 1)
                return SelectObjects;
            if (v.AngleLineToLine == 0 && v.AngleMode <= 2)
                return v.AngleMode == 2 ? FirstTangential : SecondOrLength;
            return nullptr;
        }
        if (step == 2 && v.AngleLineToLine <= 1)
            return v.AngleLineToLine == 0 ? SecondOrLength : SelectObjects;
        return nullptr;
    case 3:
        // Pick1 doubles as a status here: -2 means the last pair of lines gave no intersection,
        // and the request for the first line then carries that message. Any other value gives the
        // plain request.
        if (step == 0)
            return v.Pick1 == -2
                       ? "Two straight line no intersections, please try again pick first straight line:"
                       : SelectFirstLine;
        if (step == 1)
            return SelectSecondLine;
        return nullptr;
    case 4:
        if (step == 0)
            return SelectObjects;
        if (step == 1)
            return "Input point:";
        if (step == 2 && v.TangentToLine <= 1)
            return v.TangentToLine == 0 ? SecondOrLength : SelectObjects;
        return nullptr;
    default:
        return nullptr;
    }
}

const char *arcPrompt(const TVexa &v, int step) {
    switch (v.ArcType) {
    // Types 0 and 2 differ only at the third input: a third tangential point for 0, a point or a
    // radius for 2.
    case 0:
    case 2:
        if (step == 0)
            return FirstTangential;
        if (step == 1)
            return SecondTangential;
        if (step == 2)
            return v.ArcType == 0 ? ThirdTangential : ThirdOrRadius;
        return nullptr;
    case 1:
        if (step == 0)
            return "Center point:";
        if (step == 1)
            return "Start point (tangential point):";
        if (step == 2)
            return "Central angle or end (tangential point):";
        return nullptr;
    // No step test, as for type 5 below: arcClick places these arcs with a single click and starts
    // the band again afterwards, so the text holds for every step.
    case 3:
        return CenterText;
    case 4:
        if (step == 0)
            return "Origin:";
        if (step == 1)
            return "Destination:";
        return nullptr;
    case 5:
        return "Origin:";
    default:
        return nullptr;
    }
}

const char *circlePrompt(const TVexa &v, int step) {
    if (v.CircleType == 0) {
        if (step == 0)
            return "Center point:";
        if (step == 1 && v.CircleDiameterInput <= 1)
            return v.CircleDiameterInput == 0 ? "Input radius or a point on circle:"
                                              : "Input diameter or a point on circle:";
        return nullptr;
    }
    // Types 1 to 3 share the first two prompts below. Without this guard a larger type, say 4,
    // would get them too instead of nullptr.
    if (v.CircleType > 3)
        return nullptr;
    if (step == 0)
        return FirstTangential;
    if (step == 1)
        return SecondTangential;
    // Type 1 is complete after two inputs, so at step 2 it matches neither test and ends at
    // nullptr.
    if (step == 2 && v.CircleType == 2)
        return ThirdTangential;
    if (step == 2 && v.CircleType == 3)
        return ThirdOrRadius;
    return nullptr;
}

const char *polygonPrompt(const TVexa &v, int step) {
    if (v.PolygonPosition == 0) {
        if (step == 0)
            return "Central point:";
        if (step != 1)
            return nullptr;
        // The side length option is tested first and wins over PolygonCircumscribed, which only
        // chooses between the two radius texts.
        if (v.PolygonSideInput == 1)
            return "Polygon side length or a point on circumcircle:";
        return v.PolygonCircumscribed == 0 ? "Point or radius of circumcircle:"
                                           : "Point or radius of inscribed circle:";
    }
    if (v.PolygonPosition == 1) {
        if (step == 0)
            return "First point:";
        if (step == 1)
            return "Second point or length:";
    }
    return nullptr;
}

const char *cornerPrompt(const TVexa &v, int step) {
    switch (v.CornerMode) {
    case 0:
    case 2:
    case 4:
        if (step == 0)
            return "Select first object:";
        if (step == 1)
            return "Select second object:";
        return nullptr;
    // One prompt for any step, since these modes ask for the joined lines together and not for a
    // first and a second object.
    case 1:
    case 3:
        return "Select end to end lines:";
    default:
        return nullptr;
    }
}

const char *inquiryPrompt(const TVexa &v, int step) {
    switch (v.InquiryMode) {
    case 1:
        if (step == 0)
            return "Select first point:";
        if (step == 1)
            return "Select second point:";
        return nullptr;
    case 2:
        // An arc needs one pick, so mode 0 ignores the step; mode 1 measures between two lines and
        // needs steps 0 and 1.
        if (v.AngleInquiryMode == 0)
            return "Select a arc:";
        if (v.AngleInquiryMode == 1 && step == 0)
            return SelectFirstLine;
        if (v.AngleInquiryMode == 1 && step == 1)
            return SelectSecondLine;
        return nullptr;
    case 3:
        return "Select inquiries object:";
    default:
        return nullptr;
    }
}

const char *tracePrompt(const TVexa &v, int step) {
    switch (step) {
    case 0:
        return "Select first line or arc:";
    case 1:
        return "Select cut direction:";
    case 2:
        return "Select offset direction:";
    case 3:
        // traceClick can set CutInPointMode to 0 without advancing Step, once the cut in point is
        // picked. The same step then moves from the cut in text to the wire start text, so the
        // mode has to be read here as well as the step.
        if (v.CutInPointMode == 0)
            return "Input wire start point:";
        return v.CutInPointMode == 1 ? "Input cut in point:" : nullptr;
    // Reached for closed contours only: traceClick sends an open chain (ChainKind 1) from step 3
    // straight to 5. A right click at this step makes the trace without an end point.
    case 4:
        return "Select partition point or RMouse to finish:";
    case 5:
        return "Input wire end point:";
    default:
        return nullptr;
    }
}

const char *specialPointPrompt(const TVexa &v) {
    static const char *const texts[] = {"Pause point:",   "Variable taper:",    "Variable parameter:",
                                        "Corresponding:", "Clear angle point:", "Remove:"};
    // SpecialPointType is the index, so the order of the texts must follow the values
    // specialPointClick switches on: 1 is the taper, 4 the clear angle point. Six texts cover 0 to
    // 5; 6 gives nullptr and no read past the array.
    return v.SpecialPointType < std::size(texts) ? texts[v.SpecialPointType] : nullptr;
}

// Commands whose texts depend on the step alone: step 0, step 1, step 2 (nullptr: none).
struct TStepTexts {
    uint8_t Command;
    const char *Texts[3];
};

// Only commands that the switch in promptOf leaves to its default reach this table; an entry for a
// command with its own case there would never be read.
const TStepTexts StepTexts[] = {
    {cmBreak, {SelectObjects, "Select interrupt point:", nullptr}},
    {cmStretch, {"Select tensile object:", "Extend to:", nullptr}},
    {cmRotate, {SelectText, GiveBase, "Give angle:"}},
    {cmMove, {SelectText, GiveBase, "Give offset:"}},
    {cmMirror, {SelectText, "Select axis:", nullptr}},
    {cmArray, {SelectText, CenterText, "Base:"}},
    {cmUpDownTrace, {"Select first trace:", "Select second trace:", nullptr}},
    {cmCopy, {SelectText, "Base point:", nullptr}},
};

const char *promptOf(const TVexa &v, uint8_t command, int step) {
    switch (command) {
    case cmNone:
        return "Prompt:";
    case cmLine:
        return linePrompt(v, step);
    case cmArc:
        return arcPrompt(v, step);
    case cmCircle:
        return circlePrompt(v, step);
    case cmRect:
        // RectType 1 takes its size from the options and needs only the anchor, so the step is not
        // looked at.
        if (v.RectType == 1)
            return "Anchor point :";
        if (v.RectType == 0 && step == 0)
            return "First corner point:";
        if (v.RectType == 0 && step == 1)
            return "Another corner point:";
        return nullptr;
    case cmCenterMark:
        return CenterText;
    case cmPolygon:
        return polygonPrompt(v, step);
    case cmClip:
        return "Select to cut curve:";
    case cmCorner:
        return cornerPrompt(v, step);
    case cmInquiry:
        return inquiryPrompt(v, step);
    case cmDelete:
        return "Select you want to delete the object:";
    case cmTrace:
        return tracePrompt(v, step);
    case cmCode:
        return "Select trace,Rmouse to finish:";
    case cmSpecialPoint:
        return specialPointPrompt(v);
    case cmPaste:
        return "Input base point:";
    // Breaks and does not return, so that the remaining commands are looked up in StepTexts.
    default:
        break;
    }
    // The step is checked against the three slots before indexing: cmRotate at step 2 gives "Give
    // angle:", at step 3 nullptr.
    for (const TStepTexts &entry : StepTexts)
        if (entry.Command == command)
            return step >= 0 && step < 3 ? entry.Texts[step] : nullptr;
    return nullptr;
}

} // namespace

// Command and step come from the arguments, the sub-mode options from the object. Text is written
// only when there is an entry, so the caller must pass the string on display and not an empty one
// if the old prompt is to stay.
void TVexa::SetPrompt(uint8_t ACommand, int AStep, std::string &Text) const {
    if (const char *text = promptOf(*this, ACommand, AStep))
        Text = text;
}
