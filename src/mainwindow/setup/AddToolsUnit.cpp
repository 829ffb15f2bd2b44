/*
 * Turns device bytes into meter readings, keeps the notepad's files, works out delta-Z moves,
 * stores and sends the Z lock, and starts outside programs. The groups do not call each other:
 * what must last between calls lives in files or in objects the caller holds, such as the notepad
 * lines, the delta-Z state and the program object. Meter and delta-Z functions only compute;
 * moving the axis by the returned distance is left to the caller. The Z lock goes to the settings
 * file first and then to the limits.
 */
#include "mainwindow/setup/AddToolsUnit.h"

#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/LogUnit.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>

#include <signal.h>

// ---- Meters ----------------------------------------------------------------------------------------

TMeterCalibration CurrentMeterCalibration() {
    return {GetMeterA(0), GetMeterA(1), GetMeterV(0), GetMeterV(1)};
}

namespace {

// |(raw - offset) / scale|; 0 for a scale of 0.
double meterValue(int raw, int offset, int scale) {
    if (scale == 0)
        return 0;
    // The sign is dropped, so a raw value below the offset also reads positive: raw 1848, offset
    // 2048 and scale 100 give 2.00.
    return std::fabs(double(raw - offset) / double(scale));
}

int gaugeValue(double value, int maximum) {
    // The cut to 1e9 keeps huge values out of the rounding; the clamp then fits the gauge. With
    // maximum 8, a value of 8.7 puts the gauge at 8 while the label still says 8.70.
    return int(std::clamp<double>(double(Round(std::min(value, 1e9))), 0, maximum));
}

} // namespace

TMeterReading ComputeMeters(uint8_t a, uint8_t b, uint8_t c, bool generatorOn, const TMeterCalibration &cal) {
    TMeterReading r;
    // With the generator off the defaults go out: both meters show zero, and CurrentRead stays
    // true so that the ammeter drops too instead of holding its last value.
    if (!generatorOn)
        return r;
    // Two 12-bit values share byte c: its high nibble tops the current, its low nibble the
    // voltage. With a = 0x10, b = 0x80 and c = 0x72, rawA is 7 * 256 + 128 = 1920 and rawV is 2 *
    // 256 + 16 = 528.
    const int rawA = (c >> 4) * 256 + b;
    const int rawV = (c & 0x0F) * 256 + a;
    // Readings with b at its ends are noise, unless the whole value lies at mid-scale.
    if ((rawA >= 2046 && rawA <= 2049) || (b >= 2 && b <= 253)) {
        // The mid-scale range admits b = 254 or 255 under nibble 7 and b = 0 or 1 under nibble 8.
        // Under nibble 3, b = 1 gives 769 and is rejected.
        const double current = meterValue(rawA, cal.AOff, cal.AScale);
        r.AGauge = gaugeValue(current, 8);
        r.ALabel = Format("%.2f A", current);
    } else {
        // Only the current is skipped; the voltage below is still computed. ALabel keeps its
        // default text here, so CurrentRead has to be checked before the label is used.
        r.CurrentRead = false;
    }
    const double voltage = meterValue(rawV, cal.VOff, cal.VScale);
    r.VGauge = gaugeValue(voltage, 100);
    r.VLabel = Format("%.2f V", voltage);
    return r;
}

// ---- Notes -----------------------------------------------------------------------------------------

std::string NoteDayFileName(TDateTime day) {
    const TDateParts d = DecodeDateTime(day);
    return Format("Note\\%.4d%.2d%.2d.txt", d.Year, d.Month, d.Day);
}

std::vector<std::string> LoadNotesFile() {
    ForceDirectories(ResolvePath("Note"));
    std::vector<std::string> lines;
    const std::string path = ResolvePath("Temp\\note.txt");
    if (FileExists(path))
        LoadTextLines(path, lines);
    return lines;
}

namespace {

// The last line gets its CR LF as well, so a later append starts on a fresh line.
std::string joinLines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

// The archive comes first and `lines` is emptied only once it is written, so after a failed
// archive the full notepad still goes to note.txt. Exactly 2000 lines stay in the notepad; 2001
// are archived.
bool SaveNotesFiles(std::vector<std::string> &lines, TDateTime today) {
    bool ok = true;
    if (lines.size() > NotepadArchiveLines) {
        const std::string dayFile = ResolvePath(NoteDayFileName(today));
        ForceDirectories(ExtractFilePath(dayFile));
        // The day's earlier archive stays: the new lines go after it.
        std::string bytes;
        // An existing archive that cannot be read must stop the append: the file is rewritten
        // whole below, and going on with empty `bytes` would replace the earlier notes.
        if (FileExists(dayFile) && !ReadFileBytes(dayFile, bytes)) {
            ok = false;
        } else {
            // A last line without its end gets one; a lone CR there only needs its LF.
            if (!bytes.empty() && bytes.back() == '\r')
                bytes += '\n';
            else if (!bytes.empty() && bytes.back() != '\n')
                bytes += "\r\n";
            bytes += joinLines(lines);
            if (WriteFileAtomic(dayFile, bytes))
                lines.clear();
            else
                ok = false;
        }
        if (!ok)
            WriteLog("system : Note archive cannot be written");
    }
    const std::string noteFile = ResolvePath("Temp\\note.txt");
    ForceDirectories(ExtractFilePath(noteFile));
    // The save stands left of && so that it runs even when the archive has failed.
    return SaveTextLines(noteFile, lines, true) && ok;
}

std::vector<std::string> NotepadCoordinateLines(const TAxisCoor &pos, bool inchMode) {
    const char *const names[5] = {"X", "Y", "U", "V", "Z"};
    const int32_t values[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(inchMode ? Format("%s = %10.5f", names[i], values[i] / MicronsPerInch)
                                 : Format("%s = %9.3f", names[i], values[i] / 1000.0));
    lines.emplace_back();
    return lines;
}

std::vector<std::string> NotepadEparLines(const TEparRecord &e) {
    return {Format("E_No.: %3d   WS  : %3d", e.ENumber, e.W_Sp),
            Format("IMax  : %3d   ON  : %3d", e.I_Max, e.Pul_On),
            Format("PRATIO: %3d   VOLTAGE: %3d", e.P_Ratio, e.Voltage),
            Format("AUX: %3d   SPEED  : %3d", e.Auxiliary, e.Speed), ""};
}

std::vector<std::string> NotepadDateTimeLines(TDateTime now) {
    return {DateTimeToStr(now), ""};
}

// ---- Delta-Z lift ----------------------------------------------------------------------------------

int32_t DeltaZStep(TDeltaZState &s, int direction, int32_t presentZ, int32_t lift) {
    // A negative lift counts as 0, so a lift never lowers and a lowering never raises Z. It also
    // keeps the negation below from overflowing.
    lift = std::max<int32_t>(lift, 0);
    int32_t move = 0;
    if (direction == 0) {
        move = lift;
        s.UpTag = 2;
        s.UpEnabled = false;
        s.DownEnabled = true;
        s.ValueEnabled = false;
        // The sum is taken in 64 bits, as Z near the int32 limit would overflow. From Z 5000 a
        // lift of 2000 records 7000; a lowering at exactly 7000 returns -2000, at 7100 it returns
        // 0.
        s.LiftedHeight = int32_t(std::clamp<int64_t>(int64_t(presentZ) + lift, INT32_MIN, INT32_MAX));
    } else {
        // The button states change back even when the move ends up as 0, so the next step offered
        // is a lift.
        move = -lift;
        s.UpTag = 1;
        s.UpEnabled = true;
        s.DownEnabled = false;
        s.ValueEnabled = true;
        // Z was moved since the lift: it is not lowered.
        if (presentZ != s.LiftedHeight)
            move = 0;
    }
    s.DownTag = 1;
    return move;
}

// ---- Z lock ----------------------------------------------------------------------------------------

int32_t ApplyZLock(TIniFile &ini, bool lock, int32_t presentZ, bool *written) {
    // The unlocked value lies far below ZLockFloor, which is how a reader of ZBack tells the two
    // states apart.
    const int32_t zBack = lock ? presentZ : ZUnlockedBack;
    ini.WriteInteger("Lock", "ZBack", zBack);
    // A failed save is only reported through `written`; the limits are sent all the same.
    const bool saved = ini.UpdateFile();
    if (written)
        *written = saved;
    TLockLimits limits = ReadLockLimits(ini);
    // The stored value may lie beyond what the reader holds to: the lock itself is sent.
    limits.Back.Z = zBack;
    SendLockLimits(limits);
    return zBack;
}

// ---- Outside programs ------------------------------------------------------------------------------

bool TToolProgram::IsRunning() const {
    // Signal 0 delivers nothing and only tests whether the process can be signalled. Ids of 0 or
    // less are kept out because kill would take them as process groups.
    if (pid_ <= 0 || ::kill(pid_t(pid_), 0) != 0)
        return false;
    // The detached program is no child of ours; where nobody reaps it, an ended one stays a zombie.
    std::string stat;
    // Without a readable stat entry the answer of kill stands, and the program counts as running.
    if (!ReadFileBytes("/proc/" + std::to_string(pid_) + "/stat", stat))
        return true;
    // The state letter comes two characters after the parenthesis closing the program name. The
    // search runs from the end because the name may itself hold spaces or parentheses, as in "12
    // (a) b) S".
    const size_t close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 'R';
    return state != 'Z' && state != 'X';
}

int64_t TToolProgram::Handle() const {
    return IsRunning() ? pid_ : 0;
}

bool TToolProgram::Launch(const std::string &path, const std::vector<std::string> &arguments) {
    // Cleared before the checks, so after a failed launch Handle gives 0.
    pid_ = 0;
    const QString program = QString::fromStdString(path);
    const QFileInfo info(program);
    if (path.empty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
        WriteLog(Format("system : Program %s not found", path));
        return false;
    }
    QStringList args;
    for (const std::string &a : arguments)
        args << QString::fromStdString(a);
    qint64 pid = 0;
    // The arguments go as a list, so one containing spaces stays a single argument.
    if (!QProcess::startDetached(program, args, QString(), &pid) || pid <= 0) {
        WriteLog(Format("system : Program %s did not start", path));
        return false;
    }
    pid_ = pid;
    return true;
}

std::string CannotStartProgramText(const std::string &path) {
    return Format("Cannot start the program \"%s\".", path);
}

std::string CalculatorProgramPath() {
    return TIniFile(ResolvePath("JQVidu.ini")).ReadString("Tools", "Calculator", "/usr/bin/galculator");
}

std::string VexaProgramPath() {
    return ResolvePath("D:\\VEXA\\VEXA.exe");
}

bool RemoteHelpToolInstalled() {
    return FileExists(ResolvePath("QMT_ZDL_H_Chn.exe")) || FileExists(ResolvePath("QMT_ZDL_H_Eng.exe"));
}
