// Fuzz target: the notepad's files, "Temp\note.txt" and the day's archive "Note\YYYYMMDD.txt".
// Input: the notepad file, "\n--\n", the day's archive (none when the input has no separator).
// The notepad reads as lines without line ends; the shut-down's save keeps it as it was read, or,
// past the archive bound, appends it whole after the archive's own lines and empties it.
#include "FuzzCheck.h"

#include "mainwindow/setup/AddToolsUnit.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

std::vector<std::string> linesOf(const std::string &path) {
    std::vector<std::string> lines;
    LoadTextLines(path, lines);
    return lines;
}

// The lines as the operator sees them: a byte-order mark opening the file is no text, and a
// second one that the first read left at the start of the first line is read as one by the next.
std::vector<std::string> shown(std::vector<std::string> lines) {
    if (!lines.empty())
        while (lines.front().rfind("\xEF\xBB\xBF", 0) == 0)
            lines.front().erase(0, 3);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    const std::string_view notepad = NextFuzzPart(rest);
    const bool archived = rest.data() != nullptr;
    const std::string_view archive = NextFuzzPart(rest);
    TDateParts day;
    day.Year = 2026;
    day.Month = 12;
    day.Day = 18;
    const TDateTime today = EncodeDateTime(day);
    const std::string dayFile = ResolvePath(NoteDayFileName(today));
    f.Write("Temp/note.txt", notepad);
    if (archived)
        f.Write(dayFile.substr(f.Path().size()), archive);
    else
        f.Remove(dayFile.substr(f.Path().size()));

    const std::vector<std::string> lines = LoadNotesFile();
    for (const std::string &line : lines)
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    const std::vector<std::string> dayBefore = linesOf(dayFile);

    std::vector<std::string> saved = lines;
    FUZZ_CHECK(SaveNotesFiles(saved, today));
    if (lines.size() > NotepadArchiveLines) {
        FUZZ_CHECK(saved.empty());
        FUZZ_CHECK(LoadNotesFile().empty());
        std::vector<std::string> expected = dayBefore;
        expected.insert(expected.end(), lines.begin(), lines.end());
        FUZZ_CHECK(shown(linesOf(dayFile)) == shown(expected));
    } else {
        FUZZ_CHECK(saved == lines);
        FUZZ_CHECK(shown(LoadNotesFile()) == shown(lines));
        FUZZ_CHECK(linesOf(dayFile) == dayBefore);
    }
    return 0;
}
