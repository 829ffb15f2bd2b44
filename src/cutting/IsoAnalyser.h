// The ISO program check: every word of a program against the dialect the cutting side accepts, the
// program as a flat token list with subprogram bodies inlined, its E and H definitions and its cavity
// list. Faults are collected as text lines in "Temp\iso.err"; nothing is thrown.
// One analyser belongs to one thread at a time; separate analysers may run in parallel, but they
// share the files under "Temp\".
#pragma once

#include "cutting/CodeBlock.h"
#include "platform/TextFile.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Message numbers of the check and their texts (exact, they reach the operator).
enum TIsoMessageId : int {
    imUnrecognizedMCode = 65152,    // "Unrecognized M code!"
    imUnrecognizedTCode = 65153,    // "Unrecognized T code!"
    imSubprogramNotDefined = 65154, // "Subprogram not defined! "
    imShapeNotDefined = 65155,      // "Shape up or shape down is not defined!"
    imScaleOutOfRange = 65156,      // "Scale data is out of range!"
    imDuplicatedCodes = 65157,      // "Duplicated codes appear in a line!"
    imCavitySelectError = 65172,    // "Multiple cavities select code define error!"
    imCavityConflict = 65173, // "Multiple cavities select and ignore code cannot be used at the same time!"
    imCavityIgnoreError = 65174,   // "Multiple cavities ignore code define error!"
    imUnrecognizedIsoCode = 65175, // "Unrecognized ISO code!"
    imHConstantError = 65176,      // "H constant define error!"
    imEParameterError = 65177,     // "E-Parameters define error!"
    imCodeFormatError = 65178,     // "Code format error or data error!"
    imMultipleG92 = 65179,         // "Multiple G92 start point definition!"
    imUnrecognizedGCode = 65180,   // "Unrecognized G code!"
    imSubprogramCallError = 65181, // "Subprogram calling error!"
    imUndefinedOffset = 65182,     // "Undefined offset constants!"
    imUndefinedEParameter = 65183, // "Undefined E-Parameters!"
};
// The text of a message number; empty for a number that is not one of the check's.
const char *IsoMessage(int id);

// Faults of the file as a whole (no message number): written as an error line of line 0.
constexpr const char *SProgramNotOpened = "Program file cannot be opened!";
constexpr const char *SProgramTooLarge = "Program is too large!";
constexpr const char *SDefinitionsNotWritten = "Definition file cannot be written!";
// A check or compile that could not write its files to the program folder's "Temp": the program
// itself may be fine, and no error file tells why.
constexpr const char *SFolderNotWritable = "Program folder cannot be written!";

// Codes the dialect accepts beyond those the check handles itself.
bool IsIsoGCode(int code); // 4, 5, 6, 8, 9, 13-16, 21, 26, 27, 29-37, 40-42, 50-52, 83, 90, 91, 98
bool IsIsoMCode(int code); // 200-203, 284, 285 (M words as 200 + M)
bool IsIsoTCode(int code); // 80-87, 89, 94

// The tokens of a check in progress, for a reader on another thread. The check publishes them after
// whole lines, a step at a time; the tokens published never move nor change. One feed serves one
// Analyse.
class TTokenFeed {
public:
    struct TState {
        const TCodeBlock *Tokens = nullptr;
        int Count = 0;      // tokens published
        int Room = 0;       // tokens the program is expected to give (without repetitions)
        bool Final = false; // the check has read the whole program: Count is all there is
        bool Cancelled = false;
    };
    // Check side.
    void Start(const TCodeBlock *tokens, int room);
    void Publish(int count, bool final);
    // Any thread: the reader gives up (the check failed).
    void Cancel();
    // Reader side: waits until more than `seen` tokens are published, the count is final or the
    // feed was cancelled.
    TState WaitBeyond(int seen);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    TState state_;
};

class TIsoAnalyser {
public:
    // Answers whether an E number is a set of the E-parameter libraries. Without one, no number is
    // (a program must then define every E it uses in its header).
    using TLibraryLookup = std::function<bool(int)>;

    explicit TIsoAnalyser(TLibraryLookup inLibrary = {}, TIsoLimits limits = {});
    void SetLibraryLookup(TLibraryLookup inLibrary) { inLibrary_ = std::move(inLibrary); }

    void Reset();

    // The whole check of a program file (a program name, resolved below the program folder when
    // relative). True: tokens, definitions and cavity list are ready and the definitions went to
    // "Temp\EParam.txt" ("Temp\FEParam.txt" while a cut runs). False: every fault is in GetErrors()
    // and in "Temp\iso.err".
    bool Analyse(std::string_view fileName);
    // Analyse publishes its tokens to the feed while it reads the program (none: it does not).
    void SetTokenFeed(TTokenFeed *feed) { feed_ = feed; }

    int BlockCount() const { return Blocks.Count(); }
    // EndCodeBlock for an index outside the list.
    void GetBlock(int index, TCodeBlock &block) const { Blocks.GetBlock(index, block); }
    TCodeBlock GetBlock(int index) const { return Blocks.GetBlock(index); }
    const TCodeBlockList &GetBlocks() const { return Blocks; }

    // The cavity list: entries 1 .. CavityCount() - 1; mode 2 none, 0 cavities to ignore, 1 cavities
    // to cut only. GetCavity answers 0 outside 1..200.
    int CavityCount() const { return FCavityCount; }
    uint8_t GetCavity(int index) const;
    uint8_t CavityMode() const { return FCavityMode; }

    // The cut height of the program's comment header ("THICKNESS:" when english, else
    // "EPAISSEUR:") before the first G92 line: millimetres in inch mode (the number read as inches),
    // the plain number otherwise; 0 when the number cannot be read; -1 when there is none or the
    // file cannot be read.
    int GetThickness(std::string_view fileName, bool english) const;

    // Pairs of lines: "E<n>" and its text, or "H<n>" and its length in micrometres.
    const std::vector<std::string> &GetDefinitions() const { return Definitions; }
    const std::vector<std::string> &GetErrors() const { return Errors; }

    // Readers of word numbers (ReadIsoInteger, ReadIsoReal). With convert the value comes back in
    // micrometres: a number with a point is inches (inch) or millimetres, one without thousandths of
    // an inch (inch) or micrometres.
    bool ReadInteger(std::string_view text, bool allowSign, int32_t &position, int32_t &value) const {
        return ReadIsoInteger(text, allowSign, position, value);
    }
    bool ReadReal(std::string_view text, double &value, bool inch, bool convert, int32_t &position) const {
        bool digits = false;
        return ReadIsoReal(text, value, inch, convert, position, digits);
    }
    // A cavity list line such as "[1 3,5 9]" into the cavity list.
    bool ReadCavityList(std::string_view text, char open, char close);
    // Format("Error( %s%4d%s%4d ): %s", "Line", line + 1, " Col", column, message).
    void AddError(int32_t line, int32_t column, std::string_view message);
    void AddError(int32_t line, int32_t column, int messageId) {
        AddError(line, column, IsoMessage(messageId));
    }
    // Writes the error lines to "Temp\iso.err" (for faults that later passes add to the check's);
    // false when it cannot be written.
    bool SaveErrors();
    // The last check could not write its definitions or its error file.
    bool FolderNotWritable() const { return folderNotWritable_; }

private:
    struct TRunState : TIsoCall {
        bool Inch = true;
        int32_t G92Count = -1;
        bool UpperAllowed = false;
        bool CallRequested = false; // M98 read in this line
        bool CallThisLine = false;  // the call became active in this line
    };

    bool ParseDefinitions(std::string_view text, int32_t line);
    bool ParseLine(std::string_view text, int32_t line);
    bool FindSubProgram(std::string_view text, int32_t line);
    void parseRealWord(char letter, std::string_view text, int32_t line);
    void parseIntegerWord(char letter, int32_t number, int32_t line, bool &lineEnds, bool &programEnds);
    void parseGWord(int32_t number, int32_t line);
    bool takeFlag(bool &flag, int32_t line);
    void addBlock(char letter, uint16_t code, int32_t line, double value);
    void addDefinitionName(char letter, int32_t number);
    // Index of the definition text of E<n> / H<n>; -1 when not defined.
    int findDefinition(char letter, int32_t number) const;
    void clearDuplicateFlags();
    void openComment(int32_t line);

    TTextLines Lines;
    std::vector<std::string> Definitions;
    std::vector<std::string> Errors;
    std::array<uint8_t, 200> Cavities{}; // Cavities[0] is cavity entry 1
    TCodeBlockList Blocks;
    int32_t FCavityCount = 1;
    uint8_t FCavityMode = 2;
    bool InComment = false;
    bool InHeader = true;
    bool BlockSkip = false;
    bool EndSeen = false;
    bool DupMotion = false, DupX = false, DupY = false, DupU = false, DupV = false, DupI = false,
         DupJ = false;
    int32_t Column = 1;

    TLibraryLookup inLibrary_;
    TIsoLimits limits_;
    TRunState run_;
    bool folderNotWritable_ = false;
    bool stopped_ = false;                        // a bound was reached: the check ends here
    int32_t commentLine_ = 0, commentColumn_ = 0; // where the open comment began
    std::unordered_map<int64_t, size_t> definitionIndex_;
    TTokenFeed *feed_ = nullptr;
    int nextPublish_ = 0; // token count of the next publication
};
