// The command controller of the drawing module: the running command and its step, the working
// points of the shape being entered, the prompt, the cursor read-out and the options of the drawing
// tools. It turns tool-bar actions, mouse moves and clicks and typed lines into operations of the
// drawing document it owns, and draws the rubber band and its marks on the canvas its owner sets.
// It holds no widget: the drawing page forwards to it and shows what it answers.
// Lengths are the operator's drawing unit, angles degrees. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadcam/VexaDefUnit.h"
#include "drawing/DrawUnit.h"
#include "geometry/Canvas.h"
#include "geometry/DoubleList.h"
#include "geometry/TraceNode.h"

// The controller's plain fields with their start values; TVexa.Init puts them all back.
struct TVexaFields {
    // ---- State ----

    std::string Prompt = "Prompt:";
    std::string InputText;
    uint8_t Command = cmNone;
    uint8_t PrevCommand = 0;
    uint8_t PreviewOn = 0;
    uint8_t SavedPreview = 0;
    TCanvas *Canvas = nullptr; // set by the owner; nullptr draws nowhere
    int MouseX = 0, MouseY = 0;
    int Step = 0;
    int ViewWidth = 0, ViewHeight = 0;
    int SavedStep = 0;
    TDoublePoint LastPoint{NoPoint, NoPoint};
    TDoublePoint RefPoint;
    TDoublePoint SnapPoint;
    double Value1 = 0.0;
    double Value2 = 0.0;
    double Aperture = 7.0;
    TDoublePoint P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10;
    TDoublePoint TraceFirstClick, TraceOffsetClick, TraceDirClick;
    TCanvasPoint CursorPos;
    uint8_t SnapMode = 31;
    std::string Title = "VEXA  -  Noname";
    std::string FileName;
    std::string ReadOut = "0.000,  0.000";
    uint8_t MarkShown = 1;
    uint8_t EraseSkip = 1;
    uint8_t ChainClosed = 0;
    uint8_t CaptureMode = 0;
    uint8_t Snapped = 0;
    uint8_t PasteReady = 0;
    char PointKind = 'S';
    char PointKindActive = 'S';
    char FirstPointKind = 'S';
    std::string CommandWord;
    uint8_t ViewChanged = 0;

    // ---- Options of the drawing tools ----

    uint8_t LineType = 0;
    uint8_t LineLengthMode = 0;
    uint8_t LineContinue = 1;
    uint8_t LineOrthogonal = 0;
    double OrthoLength = 50;
    uint8_t ParallelMode = 0;
    uint8_t ParallelBothSides = 0;
    uint8_t ParallelToLine = 0;
    uint8_t AngleMode = 0;
    uint8_t AngleLineToLine = 0;
    double AngleLineAngle = 45;
    int BisectorCount = 2;
    double BisectorLength = 100;
    uint8_t TangentNormal = 0;
    uint8_t TangentSymmetric = 0;
    uint8_t TangentToLine = 0;
    uint8_t ArcType = 0;
    double ArcCentralAngle = 60;
    double ArcStartAngle = 0;
    double ArcEndAngle = 60;
    double ArcRadius = 30;
    uint8_t CircleType = 0;
    uint8_t CircleDiameterInput = 0;
    uint8_t RectType = 0;
    uint8_t RectPosition = 0;
    double RectAngle = 0;
    double RectLength = 200;
    double RectWidth = 100;
    uint8_t PolygonPosition = 0;
    uint8_t PolygonSideInput = 0;
    uint8_t PolygonCircumscribed = 0;
    int PolygonSides = 8;
    double PolygonAngle = 0;
    uint8_t CornerMode = 0;
    uint8_t FilletTrimMode = 0;
    double FilletRadius = 10;
    double MultiFilletRadius = 3;
    uint8_t ChamferTrimMode = 0;
    double ChamferLength = 2;
    double ChamferAngle = 45;
    double MultiChamferLength = 2;
    double MultiChamferAngle = 45;
    uint8_t ArrayType = 0;
    uint8_t PolarArrayNoRotate = 0;
    uint8_t PolarArrayMode = 0;
    int PolarArrayCount = 4;
    double PolarArrayStepAngle = 30;
    double PolarArrayTotalAngle = 360;
    int RectArrayRows = 1;
    int RectArrayColumns = 2;
    double RectArrayRowDistance = 100;
    double RectArrayColumnDistance = 100;
    double RectArrayAngle = 0;
    uint8_t SpecialPointType = 0;
    double PausePointValue = 1;
    double TaperPointAngle = 0;
    double TaperPointRadius = 0;
    uint8_t TaperPointDirection = 0;
    uint8_t TaperPointRadiusMode = 0;
    int EparPointNumber = 890;
    uint8_t ClearAnglePoint = 1;

    // ---- Further state ----

    uint8_t InquiryMode = 0;
    uint8_t AngleInquiryMode = 0;
    double MeasuredDistance = 0;
    double CentreLineLength = 50;
    int TraceFirstIndex = 0;
    int ChainKind = 0;
    uint8_t CutInMode = 1;
    uint8_t CutInPointMode = 0;
    uint8_t SavedCutInPointMode = 0;
    uint8_t SameRadius = 0;
    uint8_t RepaintRequest = 0;
    uint8_t IdleRightClick = 0;
    int Pick1 = -1, Pick2 = -1, Pick3 = -1;
    uint8_t TangentSel1 = 1, TangentSel2 = 1;
    uint8_t KeepCommand = 0;
    uint8_t KeepStep = 0;
    uint8_t BreakMode = 0;
    uint8_t RotateCopy = 1, MoveCopy = 0, MirrorCopy = 1;
    uint8_t InquiryReady = 0;
    uint8_t FirstDrag = 1;
    uint8_t OffsetSide = 41;
    uint8_t OffsetType = 0;
    std::vector<std::string> InquiryLines;
};

class TVexa : public TVexaFields {
public:
    TVexa();
    TVexa(const TVexa &) = delete;
    TVexa &operator=(const TVexa &) = delete;
    ~TVexa();

    TIntList Selection;
    TIntList Clipboard; // entity slots; cleared whenever one of them may have been reused
    TDoubleList Intersections;
    std::unique_ptr<TDraw> Draw;
    std::unique_ptr<TTraceNode> NewTrace;
    // The page's repaint (clear the box, then Redraw); the pan drag calls it. Unset: Redraw alone.
    std::function<void()> RepaintHook;

    // ---- Set-up ----

    // The questions, file dialogs and pointer services of the controller and its document
    // (nullptr: the neutral ones). Not owned.
    void SetDialogs(TDrawDialogs *Dialogs);
    TDrawDialogs &Dialogs() const { return Draw->Dialogs(); }
    static void SetAppPath(const std::string &Path);
    // Every field to its start value for a paint box of the given size.
    void Init(int Height, int Width);

    // ---- Option setters ----

    void SetLineType(uint8_t V) { LineType = V; }
    uint8_t GetLineType() const { return LineType; }
    void SetLineLengthMode(uint8_t V) { LineLengthMode = V; }
    void SetLineContinue(uint8_t V) { LineContinue = V; }
    void SetLineOrthogonal(uint8_t V) { LineOrthogonal = V; }
    void SetOrthoLength(double V) { OrthoLength = V; }
    void SetParallelMode(uint8_t V) { ParallelMode = V; }
    void SetParallelBothSides(uint8_t V) { ParallelBothSides = V; }
    void SetParallelToLine(uint8_t V) { ParallelToLine = V; }
    void SetAngleMode(uint8_t V) { AngleMode = V; }
    void SetAngleLineToLine(uint8_t V) { AngleLineToLine = V; }
    void SetAngleLineAngle(double V) { AngleLineAngle = V; }
    void SetBisectorCount(int V) { BisectorCount = V; }
    void SetBisectorLength(double V) { BisectorLength = V; }
    void SetTangentNormal(uint8_t V) { TangentNormal = V; }
    void SetTangentSymmetric(uint8_t V) { TangentSymmetric = V; }
    void SetTangentToLine(uint8_t V) { TangentToLine = V; }
    void SetArcType(uint8_t V) { ArcType = V; }
    void SetArcCentralAngle(double V) { ArcCentralAngle = V; }
    void SetArcStartAngle(double V) { ArcStartAngle = V; }
    void SetArcEndAngle(double V) { ArcEndAngle = V; }
    void SetArcRadius(double V) { ArcRadius = V; }
    void SetCircleType(uint8_t V) { CircleType = V; }
    void SetCircleDiameterInput(uint8_t V) { CircleDiameterInput = V; }
    void SetRectType(uint8_t V) { RectType = V; }
    void SetRectPosition(uint8_t V) { RectPosition = V; }
    void SetRectAngle(double V) { RectAngle = V; }
    void SetRectLength(double V) { RectLength = V; }
    void SetRectWidth(double V) { RectWidth = V; }
    void SetPolygonPosition(uint8_t V) { PolygonPosition = V; }
    void SetPolygonSideInput(uint8_t V) { PolygonSideInput = V; }
    void SetPolygonCircumscribed(uint8_t V) { PolygonCircumscribed = V; }
    void SetPolygonSides(int V) { PolygonSides = V; }
    void SetPolygonAngle(double V) { PolygonAngle = V; }
    void SetCornerMode(uint8_t V) { CornerMode = V; }
    void SetFilletTrimMode(uint8_t V) { FilletTrimMode = V; }
    void SetFilletRadius(double V) { FilletRadius = V; }
    void SetMultiFilletRadius(double V) { MultiFilletRadius = V; }
    void SetChamferTrimMode(uint8_t V) { ChamferTrimMode = V; }
    void SetChamferLength(double V) { ChamferLength = V; }
    void SetChamferAngle(double V) { ChamferAngle = V; }
    void SetMultiChamferLength(double V) { MultiChamferLength = V; }
    void SetMultiChamferAngle(double V) { MultiChamferAngle = V; }
    void SetArrayType(uint8_t V) { ArrayType = V; }
    void SetPolarArrayNoRotate(uint8_t V) { PolarArrayNoRotate = V; }
    void SetPolarArrayMode(uint8_t V) { PolarArrayMode = V; }
    void SetPolarArrayCount(int V) { PolarArrayCount = V; }
    void SetPolarArrayStepAngle(double V) { PolarArrayStepAngle = V; }
    void SetPolarArrayTotalAngle(double V) { PolarArrayTotalAngle = V; }
    void SetRectArrayRows(int V) { RectArrayRows = V; }
    void SetRectArrayColumns(int V) { RectArrayColumns = V; }
    void SetRectArrayRowDistance(double V) { RectArrayRowDistance = V; }
    void SetRectArrayColumnDistance(double V) { RectArrayColumnDistance = V; }
    void SetRectArrayAngle(double V) { RectArrayAngle = V; }
    void SetSpecialPointType(uint8_t V) { SpecialPointType = V; }
    void SetPausePointValue(double V) { PausePointValue = V; }
    void SetTaperPointAngle(double V) { TaperPointAngle = V; }
    void SetTaperPointRadius(double V) { TaperPointRadius = V; }
    void SetTaperPointDirection(uint8_t V) { TaperPointDirection = V; }
    void SetTaperPointRadiusMode(uint8_t V) { TaperPointRadiusMode = V; }
    void SetEparPointNumber(int V) { EparPointNumber = V; }
    void SetClearAnglePoint(uint8_t V) { ClearAnglePoint = V; }
    uint8_t GetClearAnglePoint() const { return ClearAnglePoint; }
    void SetRotateCopy(uint8_t V) { RotateCopy = V; }
    void SetMoveCopy(uint8_t V) { MoveCopy = V; }
    void SetMirrorCopy(uint8_t V) { MirrorCopy = V; }
    void SetSameRadius(uint8_t V) { SameRadius = V; }
    void SetAngleInquiryMode(uint8_t V) { AngleInquiryMode = V; }
    void SetInquiryReady(uint8_t V) { InquiryReady = V; }
    void SetCutInPointMode(uint8_t V) { CutInPointMode = V; }
    void SetCutInMode(uint8_t V) { CutInMode = V; }
    // The four trace values the document reads when it makes a trace.
    static void SetRemainHeight(double V);
    static void SetRemainWidth(double V);
    static void SetOverCutPause(double V);
    static void SetCutPause(double V);

    // ---- Counts for enabling the page's actions ----

    int ClipboardCount() const { return Clipboard.Count(); }
    int SelectionCount() const { return Selection.Count(); }
    int NodeCount() const { return Draw->CountNodes(); }
    int UndoCount() const { return Draw->UndoCount(); }
    int RedoCount() const { return Draw->RedoCount(); }
    bool IsModified() const { return Draw->Modified; }

    // ---- Traces and program code (unit VexaTrace) ----

    // Makes the trace of the contour entered (with the wire end point P3 or without), adds it with
    // its own copy of the last trace parameters and draws it; the command is back at step 0.
    void MakeTrace(bool WithEndPoint);
    // Writes the traces of the code command, in the order chosen, as one program. False with no
    // trace chosen or when the program was not written (command and choice then stay).
    bool SaveCode(const std::string &File);
    // The cut-direction arrow of the entity picked first (the page draws it after a repaint).
    void DrawCutArrow();

    // ---- Entry methods (unit VexaEntry) ----

    void CmdLine();
    void CmdArc();
    void CmdCircle();
    void CmdRect();
    void CmdCenterMark();
    void CmdPolygon();
    void CmdClip();
    void CmdCorner();
    void CmdBreak();
    void CmdStretch();
    void CmdRotate();
    void CmdMove();
    void CmdMirror();
    void CmdArray();
    void CmdDistance();
    void CmdAngle();
    void CmdProperty();
    // Deletes the selected entities at once, or with none selected starts the delete command.
    void CmdDelete();
    void CmdTrace();
    void CmdUpDownTrace();
    void CmdCode();
    void CmdSpecialPoint();
    void CmdCopy();
    void CmdPaste();
    // The transient view commands keep the interrupted command, its step, band and P0..P3; a view
    // command started from another one keeps the command interrupted first.
    void CmdZoomWindow();
    void CmdPan();
    void CmdZoomIn();
    void CmdZoomOut();
    void CancelCommand();
    // A running view command ends and gives back the command it interrupted, with its step, band
    // and P0..P3, as its right click does; any other command stays.
    void EndViewCommand();
    void SuspendCommand();
    void ClearPicks();

    // ---- Document ----

    // Both act only while the drawing is modified; they answer whether more steps remain.
    bool Undo();
    bool Redo();
    // Paints the drawing afresh (the canvas is not cleared here): no band or mark is shown after it.
    void Redraw();
    void ViewAll();
    void NewFile();
    // False, nothing changed, for a missing or unreadable file or a kind the document does not
    // read; a damaged file opens with what could be read, after a warning.
    bool OpenFile(const std::string &File);
    // False, after a warning, when the document did not write the file; the drawing then stays
    // modified and keeps its title and file name.
    bool SaveFile(const std::string &File);
    // The drawing of the recovery file, counted as unsaved; title and file name stay.
    bool LoadRecovery(const std::string &File);

    // ---- Prompt (unit VexaPrompt) ----

    // The prompt of (Command, sub-mode, Step) into Text; combinations without one leave it.
    void SetPrompt(uint8_t ACommand, int AStep, std::string &Text) const;

    // ---- Rubber band and read-out (unit VexaPreview) ----

    // Shift: the left button is held. X, Y paint-box pixels.
    void MouseMove(bool Shift, int X, int Y);
    // The figure of the running command through A and B: with pen mode 14 the band in XOR; with
    // PreviewOn 0 the finished shape in the document's pen, its entities added.
    void DrawPreview(const TDoublePoint &A, const TDoublePoint &B, int PenMode);

    // ---- Typed input (unit VexaInput) ----

    // The line in InputText given to the running command as its next point or value, as a click
    // there would be; it never picks an entity. With no command nothing happens.
    void ProcessInput();

    // ---- Clicks (units VexaMouse and VexaShapes) ----

    // One mouse button pressed on the drawing box at paint-box pixel (X, Y): advances the running
    // command by one input. Shift: the state of the shift key.
    void MouseDown(TMouseButton Button, bool Shift, int X, int Y);

private:
    // The left click of the running command at the world point w.
    void leftClick(const TDoublePoint &w);
    // The right click without a band: the command's own action (with no command: an idle click).
    void rightClickAction();
    void lineClick(const TDoublePoint &w);
    void twoPointLineClick(const TDoublePoint &w);
    void parallelLineClick(const TDoublePoint &w);
    void angleLineClick(const TDoublePoint &w);
    void bisectorClick(const TDoublePoint &w);
    void tangentNormalLineClick(const TDoublePoint &w);
    // The band's line P0-P1 made (with cut, ending where it crosses an entity picked at w); a cut
    // that finds nothing or a line of no length brings the band back instead.
    bool addBandLine(const TDoublePoint &w, bool cut);
    // The end P1 cut where the line P0-P1 crosses an entity picked at w; False when there is none.
    bool cutAtPickedEntity(const TDoublePoint &w);
    void arcClick(const TDoublePoint &w);
    void circleClick(const TDoublePoint &w);
    void rectClick(const TDoublePoint &w);
    void centreMarkClick(const TDoublePoint &w);
    void polygonClick(const TDoublePoint &w);
    // A band that was never drawn starts: the first erase is skipped.
    void startBand();
    // Erases the band and leaves PreviewOn at 0, so that the next DrawPreview makes the shape.
    void endBand();
    // A completing click made nothing: the band comes back (drawable False: there is none to show).
    void keepBand(bool drawable = true);
    // The shape of the band at w made for good, the band starting again for the next one.
    void makeAndRestart();
    // The entity under w (any kind, not selected), or -1.
    int pickAny(const TDoublePoint &w);
    // The editing, inquiry and view commands (unit VexaEdit).
    void selectClick(const TDoublePoint &w);
    bool windowClick(const TDoublePoint &w, bool tracesOnly);
    void transformClick(const TDoublePoint &w);
    void clipClick(const TDoublePoint &w);
    void cornerClick(const TDoublePoint &w);
    void breakClick(const TDoublePoint &w);
    void stretchClick(const TDoublePoint &w);
    void inquiryClick(const TDoublePoint &w);
    void pasteClick(const TDoublePoint &w);
    void zoomClick(const TDoublePoint &w);
    void zoomWindowClick(const TDoublePoint &w);
    void editRightClick();
    // False, after a warning, when an array of this many copies of the selection is too large.
    bool arrayFits(double copies);
    void viewRightClick();
    // The trace commands (unit VexaTrace).
    void traceClick(const TDoublePoint &w);
    void traceRightClick();
    void codeClick(const TDoublePoint &w);
    void upDownTraceClick(const TDoublePoint &w);
    void specialPointClick(const TDoublePoint &w);
    // The world point of the mouse itself, without object snap.
    TDoublePoint rawMousePoint() const;
    // Set by an action after which the click ends at once: no end rule, prompt or pick mark.
    bool clickEnded_ = false;
    // Set by a click whose action must not leave the pick mark behind.
    bool markSuppressed_ = false;

    TCanvas &canvas();
    // The world point of a paint-box pixel.
    TDoublePoint worldOf(int x, int y) const;
    // Command and command word (nullptr keeps the word).
    void startCommand(uint8_t code, const char *word);
    void startEditCommand(uint8_t code, const char *word);
    void startViewCommand(uint8_t code);
    // The clipboard names slots; once one of them is emptied it could be refilled by anything.
    void dropStaleClipboard();
    // The band updates of MouseMove, by command; they answer False when no band is to be drawn.
    bool updateBand(const TDoublePoint &w);
    bool updateLineBand(const TDoublePoint &w);
    bool updateArcBand(const TDoublePoint &w);
    bool updateCircleBand(const TDoublePoint &w);
    void updateStretchBand(const TDoublePoint &w);
    void drawBand(int penMode);
    // Figures of DrawPreview (screen corners of the box; with add the entities are made).
    void drawArcFigure(const TCanvasPoint &a, const TCanvasPoint &b, bool add);
    void drawCircleFigure(const TCanvasPoint &a, const TCanvasPoint &b, bool add);
    void drawPolygonFigure(const TDoublePoint &a, const TDoublePoint &b, bool add);
    void drawStretchFigure(const TCanvasPoint &a, const TCanvasPoint &b);
    // The circle's box from P5 and Value1 into P0 and P1.
    void circleBox();
    // The reference line of the angle line: the X axis, the Y axis or the picked line P2-P3.
    void angleReference(TDoublePoint &r1, TDoublePoint &r2) const;
    // Typed input by command (unit VexaInput): p is the point, or (value, 0) when single.
    void typedClick(const TDoublePoint &p);
    void typedLine(TDoublePoint p, bool single, bool relative);
    void typedArc(const TDoublePoint &p, bool single);
    void typedCircle(const TDoublePoint &p, bool single);
    void typedPolygon(const TDoublePoint &p, bool single);
    void typedTransform(const TDoublePoint &p);
    // The band ended and the arc or circle of centre c and radius r made.
    void addRound(const TDoublePoint &c, double r);
};
