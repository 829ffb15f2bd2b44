/*
 * Turns an ISO program text into a list of words (Blocks) and a list of straight and curved moves
 * (PlotLines). Each line passes through ParseHeader until the program begins, then through
 * ParseBlock, or through FindSubProgram while a called label is being looked for. These share one
 * cursor, Column, which counts from 1 and must be set back at every line start. Accepted words go
 * through addBlock and takeWord to the plot builder, which gathers the words of one read line into
 * a shape. The builder runs one line behind, so PlotLines is complete only after Finish.
 */
#include "drawing/IsoReader.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <climits>
#include <cmath>

TPoltLine MakePoltLine(char kind, double x1, double y1, double x2, double y2, double cx, double cy) {
    TPoltLine line;
    line.Kind = kind;
    line.X1 = x1;
    line.Y1 = y1;
    line.X2 = x2;
    line.Y2 = y2;
    line.CX = cx;
    line.CY = cy;
    return line;
}

void TPoltLineList::AddPlotLine(const TPoltLine &line) {
    // Stored coordinates are a thousandth of the word values: an X2 of 12500 is kept as 12.5. Kind
    // passes through unchanged.
    items_.push_back(MakePoltLine(line.Kind, line.X1 / 1000, line.Y1 / 1000, line.X2 / 1000, line.Y2 / 1000,
                                  line.CX / 1000, line.CY / 1000));
}

// An index below 0 or past the end gives a default line. The sign is tested before the cast, since
// a negative int would turn into a huge size_t.
TPoltLine TPoltLineList::GetPlotLine(int index) const {
    return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)] : TPoltLine{};
}

TIsoReader::TIsoReader(TIsoLimits limits) : limits_(limits) {
    Reset();
}

// Leaves limits_ and keepWords_ alone, so a caller sets keepWords_ afterwards. InHeader starts
// true because a file is taken to begin with header lines until ParseHeader finds a program
// character.
void TIsoReader::Reset() {
    Blocks.Clear();
    PlotLines.Clear();
    InComment = false;
    InHeader = true;
    BlockSkip = false;
    EndSeen = false;
    Column = 1;
    clearDuplicateFlags();
    stopped_ = false;
    words_ = 0;
    readLine_ = 0;
    plot_ = {};
    inBody_ = false;
    body_.clear();
}

void TIsoReader::clearDuplicateFlags() {
    DupMotion = DupX = DupY = DupU = DupV = DupI = DupJ = false;
}

// Lets the first use of a word through and refuses later ones until the flags are cleared: in a
// line with X10 X20, the 10 stands and the 20 is dropped.
void TIsoReader::CheckDuplicate(bool &flag, bool &accept) {
    accept = !flag;
    flag = true;
}

// The limit is tested before a word is stored, so at most MaxBlockCount words get in this way. The
// word that meets the limit is dropped and stopped_ then ends the loop in ParseBlock. Words of a
// called body are also recorded with their read line, so that repeatBody can replay them.
void TIsoReader::addBlock(char letter, uint16_t code, int32_t line, double value) {
    if (words_ >= limits_.MaxBlockCount) {
        stopped_ = true;
        return;
    }
    const TCodeBlock word = MakeCodeBlock(letter, code, line, value);
    if (inBody_)
        body_.push_back({word, readLine_});
    takeWord(word, readLine_);
}

// Shared by freshly parsed and replayed words, so both count towards words_ and reach the plot
// builder in the same way. It does not test the limit itself; addBlock does that for parsed words.
void TIsoReader::takeWord(const TCodeBlock &word, int32_t readLine) {
    ++words_;
    if (keepWords_)
        Blocks.AddBlock(word);
    plot_.Add(word, readLine, PlotLines);
}

// Gives the shape only: Blocks stays empty, while PlotLines is filled as in ReadBlocks.
bool TIsoReader::ReadIsoFile(std::string_view fileName) {
    return read(fileName, false);
}

bool TIsoReader::ReadBlocks(std::string_view fileName) {
    return read(fileName, true);
}

// The earlier result is cleared even when loading fails. True means that the file was loaded; a
// read ended by stopped_ returns true as well, with the words taken up to then.
bool TIsoReader::read(std::string_view fileName, bool keepWords) {
    Reset();
    keepWords_ = keepWords;
    TTextLines lines; // one buffer, not a string per line
    if (LoadProgramLines(ResolvePath(fileName), lines) != TProgramLoad::Ok)
        return false;
    // Mostly at most one record per line: room for them at once, not grown and copied step by step.
    PlotLines.Reserve(lines.size() + 2);
    // The callbacks through which ReadIsoLines drives this reader. The call state lives here and
    // lasts for one file.
    struct TReader {
        TIsoReader &r;
        TCallState call;
        bool Stopped() const { return r.stopped_; }
        void TooLarge(int32_t) { r.stopped_ = true; }
        int64_t Tokens() const { return r.words_; }
        // readLine_ counts lines as they are read, so a line read again in a repetition gets a new
        // number, unlike the line number passed in. True means the header took the whole line.
        // When the header ends inside the line, Column stays at the first program character and
        // the rest is parsed from there.
        bool StartLine(std::string_view text, int32_t) {
            ++r.readLine_;
            r.inBody_ = call.CallActive && call.SubFound;
            r.Column = 1;
            if (r.InHeader && r.ParseHeader(text))
                return true;
            r.clearDuplicateFlags();
            return false;
        }
        // Recording starts at the label, so the state and line number saved here are those from
        // before the first body line.
        bool FindLabel(std::string_view text, int32_t) {
            if (!r.FindSubProgram(text, call.SubNumber))
                return false;
            r.startRepetition(call.UpperAllowed);
            return true;
        }
        bool ParseLine(std::string_view text, int32_t line) { return r.ParseBlock(text, line, call); }
        bool RepeatBody(int64_t tokens, int64_t more) { return r.repeatBody(call.UpperAllowed, tokens, more); }
    } reader{*this, {}};
    ReadIsoLines(lines, limits_, reader.call, reader);
    plot_.Finish(PlotLines);
    body_ = {};
    return true;
}

// The state that outlives a line and changes how the next one is read. The duplicate flags are not
// part of it because StartLine clears them for each program line.
TIsoReader::TReadState TIsoReader::readState(bool upperAllowed) const {
    return {InComment, BlockSkip, InHeader, upperAllowed};
}

// State, line number and recorded words belong together: repeatBody compares and shifts against
// all three, so they are renewed at the same moment.
void TIsoReader::startRepetition(bool upperAllowed) {
    repetitionState_ = readState(upperAllowed);
    repetitionLine_ = readLine_;
    body_.clear();
}

bool TIsoReader::repeatBody(bool upperAllowed, int64_t tokens, int64_t more) {
    // A body that ends in the state it began in reads the same words every time: they are copied
    // instead (the bounds were checked for all of them). Otherwise this repetition is read again.
    const int32_t lines = readLine_ - repetitionLine_;
    // The token count must match the recording, or words would be missing from the copies. The
    // line sum is made in 64 bits, so that it can be compared with INT32_MAX before readLine_ is
    // advanced.
    if (readState(upperAllowed) != repetitionState_ || tokens <= 0 || size_t(tokens) != body_.size() ||
        lines <= 0 || readLine_ + int64_t(lines) * more > INT32_MAX) {
        startRepetition(upperAllowed);
        return false;
    }
    if (keepWords_)
        Blocks.Reserve(size_t(Blocks.Count()) + size_t(tokens) * size_t(more));
    for (int64_t k = 1; k <= more; ++k) {
        const int32_t shift = int32_t(k * lines);
        for (const TWord &w : body_)
            takeWord(w.Block, w.ReadLine + shift);
    }
    readLine_ += int32_t(int64_t(lines) * more);
    return true;
}

// Returns true while the line belongs to the header, and false with Column on the character that
// starts the program. Comments are skipped first, so a program letter inside brackets does not end
// the header, and an open comment carries on into the next line.
bool TIsoReader::ParseHeader(std::string_view text) {
    bool cPending = false;
    bool hPending = false;
    const int32_t length = int32_t(text.size());
    while (Column <= length) {
        const char c = text[size_t(Column - 1)];
        if (InComment) {
            ++Column;
            if (c == ')')
                InComment = false;
            continue;
        }
        if (c == '(') {
            InComment = true;
            ++Column;
        } else if (c == ' ') {
            ++Column;
        } else if (c == 'C' || c == 'H') {
            ++Column;
            int32_t number = 0;
            int32_t at = Column;
            if (ReadInteger(text, false, at, number)) {
                Column = at;
                (c == 'C' ? cPending : hPending) = true;
            }
        } else if (c == '=') {
            ++Column;
            // Only a C or H followed by a number gives the equals sign a meaning. After H the
            // value is read past and scanning goes on; after C the rest of the line is left
            // unread.
            if (hPending) {
                int32_t number = 0; // the offset constants are not needed for the shape
                ReadInteger(text, true, Column, number);
                hPending = false;
            } else if (cPending) {
                return true;
            }
        } else if (c == '%' || c == '[' || c == '{' || c == ';') {
            return true;
        } else if (IsoHeaderEndChars.find(c) != std::string_view::npos) {
            InHeader = false; // the same line is read as program line from here
            return false;
        } else {
            ++Column;
        }
    }
    return InHeader;
}

// Reads one line from Column on. True means reading may go on, also when the rest of the line was
// ignored; false comes only from M2. Both call flags are cleared first, so M98, P and L work
// together only within one line and in that order, as in M98 P100 L3.
bool TIsoReader::ParseBlock(std::string_view text, int32_t line, TCallState &call) {
    call.CallRequested = false;
    call.CallThisLine = false;
    const int32_t length = int32_t(text.size());
    while (Column <= length && !stopped_) {
        const char c = text[size_t(Column - 1)];
        if (InComment) {
            ++Column;
            if (c == ')')
                InComment = false;
            continue;
        }
        switch (c) {
        case '(':
            InComment = true;
            ++Column;
            break;
        case ' ':
            ++Column;
            break;
        // After G11 the rest of a line from the slash on is ignored; after G12 only the slash
        // itself is passed over.
        case '/':
            if (BlockSkip)
                return true;
            ++Column;
            break;
        case ';':
            return true;
        case ':':
            // Without G141 the colon is skipped and the flags stay set. In G1 X1 : G1 X2 the
            // second G1 and X2 are then dropped as duplicates instead of describing an upper
            // shape.
            if (call.UpperAllowed) {
                addBlock(':', 0, line, 0);
                clearDuplicateFlags(); // the upper shape has its own words
            }
            ++Column;
            break;
        case 'X':
        case 'Y':
        case 'U':
        case 'V':
        case 'I':
        case 'J': {
            ++Column;
            double value = 0;
            bool digits = false;
            const bool read = ReadIsoReal(text, value, false, true, Column, digits);
            // Neither this exit nor the one below sets the duplicate flag, so a later readable
            // word with the same letter is still accepted.
            if (!std::isfinite(value))
                break; // too many digits for any drawing
            if (!read) {
                if (c == 'X' || c == 'Y')
                    addBlock(c, 0, line, value); // what could be read, 0 when nothing
                break;
            }
            bool *flag = c == 'X'   ? &DupX
                         : c == 'Y' ? &DupY
                         : c == 'U' ? &DupU
                         : c == 'V' ? &DupV
                         : c == 'I' ? &DupI
                                    : &DupJ;
            bool accept = false;
            CheckDuplicate(*flag, accept);
            if (accept)
                addBlock(c, 0, line, value);
            break;
        }
        case 'A':
        case 'B':
        case 'D':
        case 'R':
        case 'S': {
            ++Column;
            double value = 0;
            ReadReal(text, value, c != 'R' && c != 'S', Column); // not used for the shape
            break;
        }
        case 'C':
        case 'F':
        case 'H':
        case 'T':
        case 'G':
        case 'M':
        case 'P':
        case 'L':
        case 'N': {
            ++Column;
            int32_t number = 0;
            // A letter without a readable number ends the line here; the words before it have
            // already been taken.
            if (!ReadInteger(text, false, Column, number))
                return true;
            if (c == 'G') {
                switch (number) {
                case 11:
                    BlockSkip = true;
                    break;
                case 12:
                    BlockSkip = false;
                    break;
                case 140:
                    call.UpperAllowed = false;
                    break;
                case 141:
                    call.UpperAllowed = true;
                    break;
                case 0:
                case 1:
                case 2:
                case 3: {
                    bool accept = false;
                    CheckDuplicate(DupMotion, accept);
                    if (accept)
                        addBlock('G', uint16_t(number), line, 0);
                    break;
                }
                case 90:
                case 91:
                case 92:
                    addBlock('G', uint16_t(number), line, 0);
                    break;
                }
            } else if (c == 'M') {
                // One level of calls. An M99 ends only a body being read: on the calling line it would
                // send the reading back to the top of the file again and again.
                if (number == 98) {
                    if (!call.CallActive && !call.SubFound)
                        call.CallRequested = true;
                } else if (number == 99) {
                    if (call.SubFound)
                        call.CallActive = false;
                } else if (number == 2) {
                    // M2 is stored with code 202, so code that searches Blocks for the program end
                    // must look for that number.
                    addBlock('M', 202, line, 0);
                    return false;
                }
            } else if (c == 'P') {
                if (call.CallRequested) {
                    call.CallActive = true;
                    call.CallThisLine = true;
                    call.SubNumber = number;
                }
            } else if (c == 'L') {
                // Only on the calling line (an L inside the body would restart it for ever), and
                // bounded as the program check bounds it.
                if (call.CallActive && call.CallThisLine && number <= limits_.MaxRepeatCount)
                    call.Repeat = number;
            } else if (c == 'N') {
                return true; // a label line
            }
            break;
        }
        default:
            return true;
        }
    }
    return true;
}

// Labels count only after an M2 has been passed, which EndSeen remembers from line to line. A
// match clears it, so the next search must pass an M2 again. Column is left behind the label
// number.
bool TIsoReader::FindSubProgram(std::string_view text, int32_t wanted) {
    const int32_t length = int32_t(text.size());
    while (Column <= length) {
        const char c = text[size_t(Column - 1)];
        if (InComment) {
            ++Column;
            if (c == ')')
                InComment = false;
            continue;
        }
        if (c == ' ') {
            ++Column;
        } else if (c == 'M') {
            ++Column;
            int32_t number = 0;
            if (!ReadInteger(text, false, Column, number))
                return false;
            if (number == 2)
                EndSeen = true;
        } else if (c == 'N') {
            if (!EndSeen)
                return false; // a label inside the main program
            ++Column;
            int32_t number = 0;
            if (!ReadInteger(text, false, Column, number))
                return false;
            if (number == wanted) {
                EndSeen = false;
                return true;
            }
        } else {
            return false; // ';' and any other word end the search in this line
        }
    }
    return false;
}

// Closes the shape gathered from one line. G92 only moves the start point to the given coordinates
// and draws nothing; an axis it does not name keeps its position, since X2 and Y2 still hold the
// last end.
void TIsoReader::TPlotBuilder::finishLine(TPoltLineList &list) {
    if (g92Pending) {
        lower.X1 = lower.X2;
        lower.Y1 = lower.Y2;
        upper = lower;
        g92Pending = false;
        return;
    }
    // X2 still holds the previous absolute end. In incremental mode it must become 0 before the
    // start is added: from X 5, a line without X would otherwise end at 10.
    if (!xGiven) {
        lower.X2 = incremental ? 0 : lower.X1;
        if (incremental)
            upper.X2 = 0;
    }
    if (!yGiven) {
        lower.Y2 = incremental ? 0 : lower.Y1;
        if (incremental)
            upper.Y2 = 0;
    }
    // Must run before X1 and Y1 move on to the end point. Example: a start at X 10 with I -10 puts
    // the centre at X 0.
    for (TPoltLine *r : {&lower, &upper}) {
        r->CX += r->X1; // I and J are relative to the start
        r->CY += r->Y1;
        if (incremental) {
            r->X2 += r->X1;
            r->Y2 += r->Y1;
        }
    }
    // A shape is held back until the next one arrives, so the first motion appends the initial
    // content of heldLower and the last motion is appended by Finish. Positions in the list are
    // shifted accordingly.
    if (lower.Kind != 'N') {
        list.AddPlotLine(heldLower);
        heldLower = lower;
    }
    if (upperShape && upper.Kind != 'N') {
        list.AddPlotLine(heldUpper);
        heldUpper = upper;
    }
    for (TPoltLine *r : {&lower, &upper}) {
        r->X1 = r->X2;
        r->Y1 = r->Y2;
        r->CX = 0;
        r->CY = 0;
        r->Kind = 'N'; // motion words are not modal
    }
}

// The previous line is closed before the new word is applied; otherwise a G91 at the start of a
// line would also change how the line before it is read.
void TIsoReader::TPlotBuilder::Add(const TCodeBlock &word, int32_t readLine, TPoltLineList &list) {
    if (holdsData && readLine != current) {
        finishLine(list);
        upperShape = xGiven = yGiven = holdsData = upperCopied = false;
    }
    if (readLine != current)
        upperCopied = false;
    current = readLine;
    TPoltLine &shape = upperShape ? upper : lower;
    switch (word.Letter) {
    case ':':
        upperShape = true;
        break;
    case 'G':
        switch (word.Code) {
        case 92:
            g92Pending = true;
            break;
        case 90:
            incremental = false;
            break;
        case 91:
            incremental = true;
            break;
        case 0:
            lower.Kind = 'L';
            holdsData = true;
            break;
        // Case carries the direction of an arc: 'a' for G2, clockwise, and 'A' for G3,
        // counter-clockwise.
        case 1:
        case 2:
        case 3:
            shape.Kind = word.Code == 1 ? 'L' : word.Code == 2 ? 'a' : 'A';
            holdsData = true;
            break;
        }
        break;
    case 'X':
        shape.X2 = word.Value;
        xGiven = holdsData = true;
        break;
    case 'Y':
        shape.Y2 = word.Value;
        yGiven = holdsData = true;
        break;
    case 'I':
        shape.CX = word.Value;
        holdsData = true;
        break;
    case 'J':
        shape.CY = word.Value;
        holdsData = true;
        break;
    case 'U':
    case 'V':
        upperShape = true;
        if (!upperCopied) { // once per line, so that a V keeps the U before it
            upper = lower;
            upperCopied = true;
        }
        (word.Letter == 'U' ? upper.X2 : upper.Y2) = word.Value;
        holdsData = true;
        break;
    }
}

// Closes the last line, which no following word has closed, then hands over the held shapes. Kind
// 'N' marks a slot without a motion, which is not added here.
void TIsoReader::TPlotBuilder::Finish(TPoltLineList &list) {
    if (holdsData)
        finishLine(list);
    holdsData = false;
    if (heldLower.Kind != 'N')
        list.AddPlotLine(heldLower);
    if (heldUpper.Kind != 'N')
        list.AddPlotLine(heldUpper);
    heldLower = heldUpper = TPoltLine{};
}
