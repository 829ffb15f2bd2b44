/*
 * Checks an ISO program word by word and turns it into a flat token list, pairs of E and H
 * definitions and a cavity list. Analyse loads the lines and passes them to ReadIsoLines with
 * callbacks: header lines go to ParseDefinitions, program lines to ParseLine, label searches to
 * FindSubProgram. These parsers share the comment state and one cursor, Column, counted from 1, so
 * one can go on where another stopped. Calls are noted in run_, and stopped_ ends the parsing
 * loops once a limit is reached. With a feed set, finished lines are also published to a reader
 * blocked in WaitBeyond.
 */
#include "cutting/IsoAnalyser.h"

#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double MaxFieldValue = 2147483647.0; // a converted value must fit a 32-bit field
constexpr int32_t MaxCode = 65535;             // integer words are 16-bit codes
constexpr int32_t MaxDwellSeconds = 255;       // the dwell time is a byte of seconds

// The finite test comes first in meaning: infinity and NaN are refused, and the bound is
// symmetric, so -2147483648 is refused as well.
bool fitsField(double value) {
    return std::isfinite(value) && std::fabs(value) <= MaxFieldValue;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Puts the letter in the upper 32 bits and the number in the lower, so E5 and H5 get different
// keys and one map serves both kinds.
int64_t definitionKey(char letter, int32_t number) {
    return (int64_t(uint8_t(letter)) << 32) | uint32_t(number);
}

// Tokens between two publications to a feed: a hand-over costs a lock and a wake-up.
constexpr int TokenFeedStep = 4096;

} // namespace

// Wakes nobody: a waiting reader sees the token pointer with the first Publish. Count, Final and
// Cancelled are left as they are, which is why a feed serves one Analyse.
void TTokenFeed::Start(const TCodeBlock *tokens, int room) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.Tokens = tokens;
    state_.Room = room;
}

// `count` is the total so far, not an increment; WaitBeyond compares it with what the reader has
// already seen.
void TTokenFeed::Publish(int count, bool final) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_.Count = count;
        state_.Final = final;
    }
    // Notified after the lock is released, so a woken reader does not run straight into a mutex
    // still held here.
    changed_.notify_all();
}

// The flag stays set: this and every later WaitBeyond returns at once. Needed when the program
// cannot be loaded, because Analyse then returns without publishing anything.
void TTokenFeed::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_.Cancelled = true;
    }
    changed_.notify_all();
}

TTokenFeed::TState TTokenFeed::WaitBeyond(int seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so a publication made before the call is not
    // missed. After Final or Cancelled the wait returns even when Count is not above `seen`; the
    // reader has to look at those flags or it would loop without progress.
    changed_.wait(lock, [&] { return state_.Count > seen || state_.Final || state_.Cancelled; });
    // A copy taken under the lock, so its fields belong together even if the check publishes again
    // right away.
    return state_;
}

// Returns string literals, so the pointer stays valid for the whole run and is never null.
const char *IsoMessage(int id) {
    switch (id) {
    case imUnrecognizedMCode:
        return "Unrecognized M code!";
    case imUnrecognizedTCode:
        return "Unrecognized T code!";
    case imSubprogramNotDefined:
        return "Subprogram not defined! ";
    case imShapeNotDefined:
        return "Shape up or shape down is not defined!";
    case imScaleOutOfRange:
        return "Scale data is out of range!";
    case imDuplicatedCodes:
        return "Duplicated codes appear in a line!";
    case imCavitySelectError:
        return "Multiple cavities select code define error!";
    case imCavityConflict:
        return "Multiple cavities select and ignore code cannot be used at the same time!";
    case imCavityIgnoreError:
        return "Multiple cavities ignore code define error!";
    case imUnrecognizedIsoCode:
        return "Unrecognized ISO code!";
    case imHConstantError:
        return "H constant define error!";
    case imEParameterError:
        return "E-Parameters define error!";
    case imCodeFormatError:
        return "Code format error or data error!";
    case imMultipleG92:
        return "Multiple G92 start point definition!";
    case imUnrecognizedGCode:
        return "Unrecognized G code!";
    case imSubprogramCallError:
        return "Subprogram calling error!";
    case imUndefinedOffset:
        return "Undefined offset constants!";
    case imUndefinedEParameter:
        return "Undefined E-Parameters!";
    default:
        return "";
    }
}

// A number accepted here becomes a plain G token with no further effect. Codes with a case of
// their own in parseGWord, such as 92 or 140, are absent and answer false.
bool IsIsoGCode(int code) {
    static constexpr int codes[] = {4,  5,  6,  8,  9,  13, 14, 15, 16, 21, 26,
                                    27, 40, 41, 42, 50, 51, 52, 83, 90, 91, 98};
    return (code >= 29 && code <= 37) ||
           std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Expects the M number plus 200: M84 is asked as 284, and a bare 84 answers false.
bool IsIsoMCode(int code) {
    return (code >= 200 && code <= 203) || code == 284 || code == 285;
}

bool IsIsoTCode(int code) {
    return (code >= 80 && code <= 87) || code == 89 || code == 94;
}

TIsoAnalyser::TIsoAnalyser(TLibraryLookup inLibrary, TIsoLimits limits)
    : inLibrary_(std::move(inLibrary)), limits_(limits) {
    Reset();
}

// Runs at the start of each Analyse and from the constructor. The library lookup, the limits and
// the feed are settings and survive it.
void TIsoAnalyser::Reset() {
    folderNotWritable_ = false;
    Definitions.clear();
    Errors.clear();
    Blocks.Clear();
    Cavities.fill(0);
    // This is the next free entry counted from 1, so an empty list has 1 and a list of five
    // cavities has 6.
    FCavityCount = 1;
    FCavityMode = 2;
    InComment = false;
    InHeader = true;
    BlockSkip = false;
    EndSeen = false;
    clearDuplicateFlags();
    Column = 1;
    run_ = TRunState{};
    stopped_ = false;
    definitionIndex_.clear();
}

uint8_t TIsoAnalyser::GetCavity(int index) const {
    return index >= 1 && index <= int(Cavities.size()) ? Cavities[size_t(index - 1)] : 0;
}

void TIsoAnalyser::clearDuplicateFlags() {
    DupMotion = DupX = DupY = DupU = DupV = DupI = DupJ = false;
}

void TIsoAnalyser::AddError(int32_t line, int32_t column, std::string_view message) {
    if (int64_t(Errors.size()) >= int64_t(limits_.MaxErrorCount)) {
        stopped_ = true;
        return;
    }
    Errors.push_back(Format("Error( %s%4d%s%4d ): %s", "Line", int64_t(line) + 1, " Col", column, message));
    if (int64_t(Errors.size()) >= int64_t(limits_.MaxErrorCount))
        stopped_ = true;
}

// Every token passes through here, which keeps the list within MaxBlockCount. With a feed this
// also matters for memory: the list was reserved for that many tokens, so it does not move under
// the reader.
void TIsoAnalyser::addBlock(char letter, uint16_t code, int32_t line, double value) {
    if (Blocks.Count() >= limits_.MaxBlockCount) {
        AddError(line, 0, SProgramTooLarge);
        stopped_ = true;
        return;
    }
    Blocks.AddBlock(letter, code, line, value);
}

// Stores the name and notes the index where its text will stand. The caller must append exactly
// one text next, even an empty one, or all later pairs shift.
void TIsoAnalyser::addDefinitionName(char letter, int32_t number) {
    const size_t index = Definitions.size();
    Definitions.push_back(Format("%s%d", letter, number));
    // For the first name in the list, index 0, the map gets 1. A repeated name still adds its pair
    // to Definitions, but lookups keep finding the first.
    definitionIndex_.try_emplace(definitionKey(letter, number), index + 1); // the first definition counts
}

int TIsoAnalyser::findDefinition(char letter, int32_t number) const {
    // The size test covers a name already indexed whose text has not been appended yet.
    const auto it = definitionIndex_.find(definitionKey(letter, number));
    if (it == definitionIndex_.end() || it->second >= Definitions.size())
        return -1;
    return int(it->second);
}

// Reads the whole text from its first character, regardless of Column, so only spaces may stand
// outside the brackets. "[1 3,5 9]" stores 1, 3, 4, 5, 9 and takes FCavityCount from 1 to 6.
// Entries stored before a fault stay in the list, and a further list is appended behind them.
bool TIsoAnalyser::ReadCavityList(std::string_view text, char open, char close) {
    bool ok = true;
    bool opened = false;
    bool closed = false;
    bool inList = false;
    bool haveNumber = false; // digits since the last separator
    bool inRange = false;    // a comma was read: the number is the end of a range
    int64_t number = 0;
    int64_t first = 0;
    auto store = [this](int64_t value) {
        // Once all 200 entries are taken, further numbers are dropped without a fault.
        if (FCavityCount <= int32_t(Cavities.size())) {
            Cavities[size_t(FCavityCount - 1)] = uint8_t(value);
            ++FCavityCount;
        }
    };
    // Ends the number or range in hand; false when it is not a cavity number 1..255.
    auto finish = [&]() {
        // Nothing in hand is fine, so repeated spaces and a space before the closing bracket are
        // accepted. A comma with no number after it fails on the next test.
        if (!haveNumber && !inRange)
            return true;
        if (!haveNumber || number < 1 || number > 255)
            return false;
        if (inRange) {
            // A range that runs backwards shrinks to its start: "7,3" stores only 7.
            const int64_t last = number < first ? first : number;
            for (int64_t n = first; n <= last; ++n)
                store(n);
        } else {
            store(number);
        }
        haveNumber = inRange = false;
        number = 0;
        return true;
    };
    for (const char c : text) {
        if (isDigit(c) && inList) {
            haveNumber = true;
            // Digits stop counting once the value is above 255. It can reach 2559 at most, so a
            // long row of digits cannot overflow and still fails the range test.
            if (number <= 255)
                number = number * 10 + (c - '0');
        } else if (c == ',' && inList) {
            // Refuses "1,3,5" (a range inside a range), a comma without a number before it and a
            // start outside 1..255. A space before the comma also fails, because it has already
            // ended the number.
            if (inRange || !haveNumber || number < 1 || number > 255) {
                ok = false;
                break;
            }
            first = number;
            inRange = true;
            haveNumber = false;
            number = 0;
        } else if (c == ' ') {
            if (inList && !finish()) {
                ok = false;
                break;
            }
        } else if (c == open && !inList) {
            opened = inList = true;
        } else if (c == close && inList) {
            if (!finish()) {
                ok = false;
                break;
            }
            inList = false;
            closed = true;
        } else {
            ok = false; // anything else, digits outside the brackets included
            break;
        }
    }
    // An unclosed list such as "[1 3" fails here, as does a line where no bracket was opened.
    return ok && opened && closed && !inList;
}

// The position is kept so that Analyse can point at the opening bracket if the file ends inside
// the comment.
void TIsoAnalyser::openComment(int32_t line) {
    InComment = true;
    commentLine_ = line;
    commentColumn_ = Column;
}

// The folder is created first if needed. A failure is remembered in folderNotWritable_, since the
// error file itself cannot report it.
bool TIsoAnalyser::SaveErrors() {
    const std::string path = ResolvePath("Temp\\iso.err");
    ForceDirectories(ExtractFilePath(path));
    if (SaveTextLines(path, Errors, true))
        return true;
    folderNotWritable_ = true;
    return false;
}

// Faults are gathered over the whole program rather than ending the check at the first one. The
// definition file is written only when there are none, so a faulty program leaves the previous one
// in place.
bool TIsoAnalyser::Analyse(std::string_view fileName) {
    Reset();
    Lines.clear();
    size_t boundLine = 0;
    switch (LoadProgramLines(ResolvePath(fileName), Lines, MaxProgramBytes, MaxProgramLines, &boundLine)) {
    case TProgramLoad::Ok:
        break;
    case TProgramLoad::CannotOpen:
        AddError(-1, 0, SProgramNotOpened);
        SaveErrors();
        return false;
    case TProgramLoad::TooLarge:
        AddError(int32_t(std::min<size_t>(boundLine, INT32_MAX - 1)), 0, SProgramTooLarge);
        SaveErrors();
        return false;
    }

    // A token takes two characters or more: room for that many (room never used costs no memory).
    size_t characters = 0;
    for (size_t i = 0; i < Lines.size(); ++i)
        characters += Lines[i].size();
    // Adds a small reserve for short programs and caps the estimate at the token limit. With a
    // feed the same number is only the expected total given to the reader.
    const size_t room = std::min(characters / 2 + 16, size_t(limits_.MaxBlockCount));
    if (feed_) {
        // Repetitions may take the list past that room, and the feed's reader must never see it
        // move: room for the most it may ever hold (untouched room costs no memory).
        Blocks.Reserve(size_t(std::max(limits_.MaxBlockCount, 0)));
        feed_->Start(Blocks.Data(), int(room));
        nextPublish_ = TokenFeedStep;
    } else {
        Blocks.Reserve(room);
    }

    run_ = TRunState{};
    // Adapter through which ReadIsoLines drives the parsers; it keeps no state of its own and
    // works on this analyser. Calls made by ParseLine reach ReadIsoLines through run_, which is
    // handed over beside it.
    struct TLines {
        TIsoAnalyser &a;
        bool Stopped() const { return a.stopped_; }
        void TooLarge(int32_t line) {
            a.AddError(line, 0, SProgramTooLarge);
            a.stopped_ = true;
        }
        int64_t Tokens() const { return a.Blocks.Count(); }
        // True means the line belonged to the header and is used up. When the header ends inside a
        // line, Column is left on the character that ended it, so in "(cut) G92 X0" ParseLine
        // would begin at column 7 rather than read the comment again.
        bool StartLine(std::string_view text, int32_t line) {
            a.Column = 1;
            if (a.InHeader && a.ParseDefinitions(text, line))
                return true;
            a.clearDuplicateFlags();
            return false;
        }
        bool FindLabel(std::string_view text, int32_t line) { return a.FindSubProgram(text, line); }
        bool ParseLine(std::string_view text, int32_t line) {
            const bool more = a.ParseLine(text, line);
            // Checked only after a whole line, so a step may be longer than TokenFeedStep: if a
            // line takes the count to 4100, the next publication is due at 8196.
            if (a.feed_ && a.Blocks.Count() >= a.nextPublish_) {
                a.feed_->Publish(a.Blocks.Count(), false);
                a.nextPublish_ = a.Blocks.Count() + TokenFeedStep;
            }
            return more;
        }
    } lines{*this};
    const bool endReached = ReadIsoLines(Lines, limits_, run_, lines);
    if (feed_)
        feed_->Publish(Blocks.Count(), true); // the tokens are complete; faults may still follow
    // SubFound separates the two call faults: here the label was never found, below the body was
    // found but no M99 ended it. Both are reported at the calling line.
    if (run_.CallActive && !run_.SubFound && !stopped_)
        AddError(run_.ReturnLine, 0, imSubprogramNotDefined);
    // Text that the end of the file leaves unread would be lost silently: a comment never
    // closed swallows the rest with its M02, a body without M99 the rest of the main program.
    if (InComment && !endReached && !stopped_)
        AddError(commentLine_, commentColumn_, imCodeFormatError);
    if (run_.CallActive && run_.SubFound && !stopped_)
        AddError(run_.ReturnLine, 0, imSubprogramCallError);

    if (!Errors.empty()) {
        SaveErrors();
        return false;
    }
    // The separate name during a cut leaves "EParam.txt" untouched by this check.
    const std::string path = ResolvePath(IsCutRunning() ? "Temp\\FEParam.txt" : "Temp\\EParam.txt");
    ForceDirectories(ExtractFilePath(path));
    if (!UpdateTextLines(path, Definitions, true)) {
        // The load pass would read a stale definition file.
        folderNotWritable_ = true;
        AddError(-1, 0, SDefinitionsNotWritten);
        SaveErrors();
        return false;
    }
    return true;
}

// Returns true while the header goes on. A name sets `pending` and its '=' part clears it;
// whatever happens, each stored name gets one text. With GetInchMode() false, "H5=1.5" gives the
// pair "H5" and "1500".
bool TIsoAnalyser::ParseDefinitions(std::string_view text, int32_t line) {
    enum class Pending { None, E, H } pending = Pending::None;
    // A definition without its '=' part keeps its place in the pairs with an empty text.
    auto failPending = [&]() {
        if (pending == Pending::H) {
            AddError(line, Column, imHConstantError);
            Definitions.emplace_back();
        } else if (pending == Pending::E) {
            AddError(line, Column, imEParameterError);
            Definitions.emplace_back();
        }
        pending = Pending::None;
    };
    const int32_t length = int32_t(text.size());
    while (Column <= length && !stopped_) {
        const char c = text[size_t(Column - 1)];
        if (InComment) {
            ++Column;
            if (c == ')')
                InComment = false;
            continue;
        }
        if (c == '(') {
            openComment(line);
            ++Column;
        } else if (c == ' ') {
            ++Column;
        } else if (c == ';') {
            // Only reached outside an E text: after "E5=" the rest of the line is taken as it
            // stands, semicolons and brackets included.
            break;
        } else if (c == 'E' || c == 'H') {
            ++Column;
            failPending(); // a second name before the first one's '='
            int32_t number = 0;
            const bool read = ReadInteger(text, false, Column, number);
            if (read && number > MaxCode) {
                AddError(line, Column, c == 'E' ? imEParameterError : imHConstantError);
                Column = length + 1; // the definition is lost; its text would only add faults
            } else if (read) {
                addDefinitionName(c, number);
                pending = c == 'E' ? Pending::E : Pending::H;
            } else if (c == 'H') {
                AddError(line, Column, imHConstantError);
            } // an E without a number is ignored
        } else if (c == '=') {
            ++Column;
            if (pending == Pending::H) {
                double value = 0;
                bool digits = false;
                // When the value cannot be read or does not fit, `pending` stays set, so
                // failPending later reports the fault and fills the missing text.
                if (ReadIsoReal(text, value, GetInchMode(), true, Column, digits) && digits &&
                    fitsField(value)) {
                    Definitions.push_back(IntToStr(Round(value)));
                    pending = Pending::None;
                }
            } else if (pending == Pending::E) {
                // With nothing behind the '=', Column is one past the end and substr yields an
                // empty text, which still completes the pair.
                Definitions.emplace_back(text.substr(size_t(Column - 1)));
                pending = Pending::None;
                Column = length + 1;
            }
        } else if (c == '[' || c == '{') {
            const bool ignore = c == '[';
            // '[' makes mode 0 and '{' mode 1, and a program may use only one of them. Lists of
            // the same kind may follow each other on several lines.
            if (FCavityMode == (ignore ? 1 : 0)) {
                AddError(line, Column, imCavityConflict);
            } else {
                FCavityMode = ignore ? 0 : 1;
                if (!ReadCavityList(text, c, ignore ? ']' : '}'))
                    AddError(line, Column, ignore ? imCavityIgnoreError : imCavitySelectError);
            }
            // ReadCavityList has read the complete line on its own without moving Column, so the
            // cursor is moved past it here.
            Column = length + 1;
        } else if (IsoHeaderEndChars.find(c) != std::string_view::npos) {
            InHeader = false;
            // Column is not advanced: ParseLine must still read this character as the first word
            // of the program.
            break;
        } else {
            AddError(line, Column, imUnrecognizedIsoCode);
            ++Column;
        }
    }
    // Catches a name whose '=' part had not come when the line or the header ended.
    failPending();
    return InHeader;
}

// Looks for the label of the active call, which counts only after an M02, where the main program
// has ended. EndSeen is a member, so the M02 may lie on an earlier line; it is recognised only
// when nothing but spaces and M words stand before it.
bool TIsoAnalyser::FindSubProgram(std::string_view text, int32_t line) {
    const int32_t length = int32_t(text.size());
    while (Column <= length && !stopped_) {
        const char c = text[size_t(Column - 1)];
        if (InComment) {
            ++Column;
            if (c == ')')
                InComment = false;
            continue;
        }
        // No comment is opened here: '(' ends the search in this line like any other word (a comment
        // in front of a label hides it).
        if (c == ' ') {
            ++Column;
        } else if (c == 'M') {
            ++Column;
            int32_t number = 0;
            if (!ReadInteger(text, false, Column, number))
                AddError(line, Column, imCodeFormatError);
            else if (number == 2)
                EndSeen = true;
        } else if (c == 'N') {
            if (!EndSeen)
                return false; // a label inside the main program
            ++Column;
            int32_t number = 0;
            if (!ReadInteger(text, false, Column, number)) {
                AddError(line, Column, imCodeFormatError);
            } else if (number == run_.SubNumber) {
                // Cleared so that the next call has to pass an M02 again before a label counts.
                EndSeen = false;
                return true;
            }
        } else {
            return false; // ';' and any other word end the search in this line
        }
    }
    return false;
}

// Returns false after reporting a repeat, and the caller then drops the second word; the first one
// stays in the token list.
bool TIsoAnalyser::takeFlag(bool &flag, int32_t line) {
    if (flag) {
        AddError(line, Column, imDuplicatedCodes);
        return false;
    }
    flag = true;
    return true;
}

// Cases that break add a token at the end, those that return do not. The number must already be
// within 0..65535, because it is cut to 16 bits there.
void TIsoAnalyser::parseGWord(int32_t number, int32_t line) {
    switch (number) {
    case 11:
        BlockSkip = true;
        break;
    case 12:
        BlockSkip = false;
        break;
    case 20:
        run_.Inch = true;
        break;
    case 92:
        // The count starts at -1: the first G92 brings it to 0 and passes, a second brings it to 1
        // and is a fault. G54 to G61 set it back to -1, so one more is allowed.
        if (++run_.G92Count > 0) {
            AddError(line, Column, imMultipleG92);
            return;
        }
        break;
    // Both codes only switch whether ':' is accepted and leave no token.
    case 140:
        run_.UpperAllowed = false;
        return;
    case 141:
        run_.UpperAllowed = true;
        return;
    case 0:
    case 1:
    case 2:
    case 3:
        // G00 to G03 share one flag, so "G01 G02" in a line is a fault just like "G01 G01".
        if (!takeFlag(DupMotion, line))
            return;
        break;
    default:
        if (number >= 54 && number <= 61) {
            run_.G92Count = -1; // each work coordinate system has its own start point
        } else if (!IsIsoGCode(number)) {
            AddError(line, Column, imUnrecognizedGCode);
            return;
        }
    }
    addBlock('G', uint16_t(number), line, 0);
}

// The letter decides the unit: R and S stay as written, A is converted without regard to inches
// ("A1.5" gives 1500), and the others follow run_.Inch.
void TIsoAnalyser::parseRealWord(char letter, std::string_view text, int32_t line) {
    double value = 0;
    bool ok = true;
    switch (letter) {
    case 'A':
        ok = ReadReal(text, value, false, true, Column);
        break;
    case 'R':
    case 'S':
        ok = ReadReal(text, value, false, false, Column);
        break;
    default:
        ok = ReadReal(text, value, run_.Inch, true, Column);
    }
    // Letters without a flag, B, D, A, R and S, may appear more than once in a line.
    bool *flag = nullptr;
    switch (letter) {
    case 'X':
        flag = &DupX;
        break;
    case 'Y':
        flag = &DupY;
        break;
    case 'U':
        flag = &DupU;
        break;
    case 'V':
        flag = &DupV;
        break;
    case 'I':
        flag = &DupI;
        break;
    case 'J':
        flag = &DupJ;
        break;
    }
    // The flag is taken before the value is judged, so a bad X followed by another X reports both
    // faults.
    if (flag && !takeFlag(*flag, line))
        return;
    // X and Y keep what could be read; a number too large for its field is never cut short.
    if ((!ok && letter != 'X' && letter != 'Y') || !fitsField(value)) {
        AddError(line, Column, imCodeFormatError);
        return;
    }
    // Works on the number as written, because S was read without conversion; both limits are
    // allowed.
    if (letter == 'S' && (value < 0.1 || value > 10.0)) {
        AddError(line, Column, imScaleOutOfRange);
        return;
    }
    addBlock(letter, 0, line, value);
}

// `lineEnds` and `programEnds` are only ever set to true, so the caller clears them first. The
// number must be within 0..65535, as tokens keep it in 16 bits.
void TIsoAnalyser::parseIntegerWord(char letter, int32_t number, int32_t line, bool &lineEnds,
                                    bool &programEnds) {
    switch (letter) {
    case 'E':
        // The lookup is tested before it is called, since calling an empty std::function throws.
        if (findDefinition('E', number) >= 0 || (inLibrary_ && inLibrary_(number)))
            addBlock('E', uint16_t(number), line, 0);
        else
            AddError(line, Column, imUndefinedEParameter);
        break;
    case 'H': {
        const int index = findDefinition('H', number);
        // Unlike E, an H token carries its value: with the pair "H5" and "1500" the token holds
        // 1500, so its user needs no definition list.
        if (index >= 0)
            addBlock('H', uint16_t(number), line, double(StrToIntDef(Definitions[size_t(index)], 0)));
        else
            AddError(line, Column, imUndefinedOffset);
        break;
    }
    case 'F': {
        const TCodeBlock previous = Blocks.Last();
        // Only the token directly before counts: "G04 F300" is a fault, while F300 after any other
        // token is kept.
        if (previous.Letter == 'G' && previous.Code == 4 && number > MaxDwellSeconds)
            AddError(line, Column, imCodeFormatError); // the dwell of G04 is a byte of seconds
        else
            addBlock('F', uint16_t(number), line, 0);
        break;
    }
    case 'T':
        if (IsIsoTCode(number))
            addBlock('T', uint16_t(number), line, 0);
        else
            AddError(line, Column, imUnrecognizedTCode);
        break;
    case 'M': {
        // M84 becomes 284 and is accepted, M30 becomes 230 and is not.
        const int32_t code = 200 + number;
        if (number == 98) {
            // One level only: no call while a call is active or its body is being examined.
            if (run_.CallActive || run_.SubFound)
                AddError(line, Column, imSubprogramCallError);
            else
                run_.CallRequested = true;
        } else if (number == 99) {
            if (!run_.CallActive)
                AddError(line, Column, imSubprogramCallError);
            else
                run_.CallActive = false;
        } else if (number == 2) {
            addBlock('M', 202, line, 0);
            lineEnds = programEnds = true;
        } else if (IsIsoMCode(code)) {
            addBlock('M', uint16_t(code), line, 0);
        } else {
            AddError(line, Column, imUnrecognizedMCode);
        }
        break;
    }
    case 'P':
        if (run_.CallRequested) {
            run_.CallActive = true;
            run_.CallThisLine = true;
            run_.SubNumber = number;
            run_.ReturnLine = line; // also when an M02 on this line ends the check before the search
        } else {
            AddError(line, Column, imSubprogramCallError);
        }
        break;
    case 'L':
        // Only on the calling line: an L inside the body would restart the repetitions forever.
        if (run_.CallActive && run_.CallThisLine && number <= limits_.MaxRepeatCount)
            run_.Repeat = number;
        else
            AddError(line, Column, imCodeFormatError);
        break;
    case 'N':
        lineEnds = true; // a label line: the rest is not read
        break;
    }
}

// Returns false only for M02. A limit reached also ends the loop but returns true, so the caller
// has to ask stopped_. Parsing starts at the current Column, not at the start of the text.
bool TIsoAnalyser::ParseLine(std::string_view text, int32_t line) {
    // Cleared for each line, which ties P and L to the M98 of their own line. CallActive is left
    // alone, as it lasts until M99.
    run_.CallRequested = false;
    run_.CallThisLine = false;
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
            openComment(line);
            ++Column;
            break;
        case ' ':
            ++Column;
            break;
        case '/':
            // Words before the '/' have already become tokens; only the rest of the line is
            // skipped after G11, until G12.
            if (BlockSkip)
                return true;
            ++Column;
            break;
        case ';':
            return true;
        case ':':
            if (run_.UpperAllowed) {
                addBlock(':', 0, line, 0);
                // Without this, "G01 X1 : G01 X2" would count as duplicated words.
                clearDuplicateFlags(); // the upper shape has its own words
            } else {
                AddError(line, 0, imShapeNotDefined);
            }
            ++Column;
            break;
        case 'G': {
            ++Column;
            int32_t number = 0;
            // No sign is allowed, so a number that gets through lies within 0..65535.
            if (!ReadInteger(text, false, Column, number) || number > MaxCode)
                AddError(line, Column, imCodeFormatError);
            else
                parseGWord(number, line);
            break;
        }
        case 'X':
        case 'Y':
        case 'U':
        case 'V':
        case 'I':
        case 'J':
        case 'B':
        case 'D':
        case 'A':
        case 'R':
        case 'S':
            ++Column;
            parseRealWord(c, text, line);
            break;
        case 'E':
        case 'F':
        case 'H':
        case 'L':
        case 'M':
        case 'N':
        case 'P':
        case 'T': {
            ++Column;
            int32_t number = 0;
            if (!ReadInteger(text, false, Column, number) || number > MaxCode) {
                AddError(line, Column, imCodeFormatError);
                break;
            }
            bool lineEnds = false;
            bool programEnds = false;
            parseIntegerWord(c, number, line, lineEnds, programEnds);
            if (programEnds)
                return false;
            if (lineEnds)
                return true;
            break;
        }
        default:
            AddError(line, Column, imUnrecognizedIsoCode);
            // The rest of the line is given up, so one stray character gives one fault; in the
            // header the scan goes on with the next character instead.
            return true;
        }
    }
    return true;
}

// Reads the file afresh into a local list, so the tokens and lines of the last check stay as they
// are. If the key occurs more than once before the first G92, the last one counts.
int TIsoAnalyser::GetThickness(std::string_view fileName, bool english) const {
    std::vector<std::string> lines;
    if (LoadProgramLines(ResolvePath(fileName), lines) != TProgramLoad::Ok)
        return -1;
    const std::string_view key = english ? "THICKNESS:" : "EPAISSEUR:";
    int result = -1;
    for (const std::string &raw : lines) {
        // Makes the search independent of upper and lower case.
        const std::string text = UpperCase(raw);
        if (text.find("G92") != std::string::npos)
            break;
        const size_t at = text.find(key);
        if (at == std::string::npos)
            continue;
        // `at` counts from 0 and the readers from 1. In "(THICKNESS:50)" the key starts at 1 and
        // has 10 characters, so reading begins at position 12, the '5'.
        int32_t position = int32_t(at + key.size()) + 1;
        if (GetInchMode()) {
            double value = 0;
            // The value arrives in micrometres: "2.0" inches gives 50800, divided by 1000 and
            // rounded to 51 millimetres.
            result = ReadReal(text, value, true, true, position) && fitsField(value)
                         ? int(Round(value / 1000.0))
                         : 0;
        } else {
            int32_t value = 0;
            result = ReadInteger(text, false, position, value) ? value : 0;
        }
    }
    return result;
}
