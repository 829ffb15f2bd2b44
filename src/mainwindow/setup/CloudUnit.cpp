/*
 * Builds the key=value lines of the status file and puts them on disk. WriteStatusFile leads: it
 * sizes the line table on the first call, has fillOnceLines fill the lines that describe the
 * start, lets refreshLines overwrite the changing ones, then makes the folder and hands the table
 * to WriteStatusLines. That function asks IsFileLocked first and then replaces the file whole. A
 * line's index in lines_ is its place in the file, so both fillers must keep to one fixed
 * numbering.
 */
#include "mainwindow/setup/CloudUnit.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/SettingsTables.h"
#include "machine/WdmDriver.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// Indexes into lines_. The places between the named ones are written as plain numbers in the two
// fillers; slExName1 starts ten name/data pairs that take 33 to 52 and end just before slExName11.
enum TStatusLine {
    slMessage = 0,
    slSystemId = 1,
    slStartRun = 2,
    slLastStopRun = 3,
    slRunStatus = 4,
    slSoftVer = 26,
    slExName1 = 33,
    slExName11 = 53,
    slExData11 = 54,
    slEpar = 55,
};

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte of the zeroed array is held back, so the name is terminated even if gethostname
    // cuts it.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string ownProgramFile() {
    char path[PATH_MAX] = {};
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string fileDateVersion(const std::string &fileName) {
    std::string text;
    GetFileDateVersion(fileName, text);
    return text;
}

std::string fixed(const char *format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string CloudMachineNumber() {
    const TIniFile ini(ResolvePath("JQVidu.ini"));
    const std::string number = Trim(ini.ReadString("System", "MachineNumber", ""));
    return number.empty() ? hostName() : number;
}

std::string CloudSystemId() {
    std::string model;
    GetMachineModelName(model);
    return model + "_" + CloudMachineNumber();
}

void TCloudStatus::fillOnceLines() {
    std::vector<std::string> &l = lines_;
    l[slSystemId] = "SystemID=" + CloudSystemId();
    l[slStartRun] = "StartRun=" + DateTimeToStr(Now());
    {
        const TIniFile ini(ResolvePath("JQVidu.ini"));
        l[slLastStopRun] = "LastStopRun=" + ini.ReadString("System", "PowerOff", "");
    }
    l[slSoftVer] = "SoftVer=" + fileDateVersion(ownProgramFile());
    std::string driver;
    GetDriverVersion(driver);
    l[27] = "DrvVer=" + driver;
    l[28] = "DLLVer=";
    {
        const TIniFile vexa(ResolvePath("D:\\Vexa\\Vexa.ini"));
        l[29] = "VXAVer=" + vexa.ReadString("System", "Verion", "");
    }
    l[30] = "StdLibDate=" + fileDateVersion("System\\PVM1Epar.JQ");
    l[31] = "UserLibDate=" + fileDateVersion("System\\User.JQ");
    l[32] = Format("HwVer=%.d", GetHardwareVersion());
    const std::unique_ptr<TIniFile> expendTable =
        ReadSettingsTable(TSettingsTable::Expend, SettingsTableFile(TSettingsTable::Expend));
    const TIniFile &expend = *expendTable;
    for (int i = 1; i <= 10; ++i) {
        const std::string section = Format("Expendable%d", i);
        std::string date = expend.ReadString(section, "Date1", "");
        if (date.empty())
            date = "Not set";
        // Pair i sits at 33 + 2(i - 1) and the place after it: expendable 3 fills 37 and 38,
        // expendable 10 fills 51 and 52.
        l[size_t(slExName1 + 2 * (i - 1))] = Format("ExName%d=%s", i, "None");
        l[size_t(slExName1 + 2 * (i - 1) + 1)] = Format(
            "ExData%d=Usage time:%s/Service lifespan:%s/Last replacement time:%s", i,
            expend.ReadString(section, "UseTime", ""), expend.ReadString(section, "LifeTime", ""), date);
    }
    l[slExName11] = "ExName11=";
    l[slExData11] = "ExData11=";
}

void TCloudStatus::refreshLines(const TStatusWindowTexts &t) {
    std::vector<std::string> &l = lines_;
    THardware *hardware = MachineHardware();
    l[slRunStatus] = "RunStatus=" + IntToStr(hardware ? hardware->GetLamp() : 0);
    l[5] = "RunHint=" + t.RunHint;
    l[6] = "CutFilename=" + GetCutFile();
    l[7] = t.HasRunPath ? fixed("TotalLength=%.3f", t.TotalLengthMm) : std::string("TotalLength=0.0");
    l[8] = fixed("RotateAngle=%.3f", GetPathAngle());
    l[9] = fixed("Scale=%.3f", GetPathScale());
    l[10] = fixed("OffsetAngle=%.3f", GetOffRotateAngle());
    l[11] = t.HasRunPath ? "CutOption=" + t.CutOption : std::string("CutOption= ");
    // Zeroed, so that all axes are reported as 0.0000 when there is no driver.
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    // The order must match the names below, with Z last. The driver counts in thousandths: 12345
    // is written as 12.3450.
    const int32_t axes[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    const char *const names[5] = {"X_Coor=%.4f", "Y_Coor=%.4f", "U_Coor=%.4f", "V_Coor=%.4f", "Z_Coor=%.4f"};
    for (int i = 0; i < 5; ++i)
        l[size_t(12 + i)] = fixed(names[i], axes[i] / 1000.0);
    l[17] = "CutLength=" + t.CutLength;
    l[18] = "CutSpeed=" + t.CutSpeed;
    l[19] = "CutVoltage=" + t.CutVoltage;
    l[20] = "CutPulse=" + t.CutPulse;
    l[21] = "SparkTime=" + t.SparkTime;
    l[22] = "RunTime=" + t.RunTime;
    l[23] = "SystemMaintenance=0";
    l[24] = "TotalRunTime=" + IntToStr(UpdateRunHours());
    l[25] = "TotalSparkTime=" + IntToStr(GetCutHours());
    if (GetCloudMode() == 0) {
        const TDateParts now = DecodeDateTime(Now());
        // Takes the text after the first '=' of the finished SystemID line, so both lines carry
        // the same id.
        const std::string id = l[slSystemId].substr(l[slSystemId].find('=') + 1);
        l[slEpar] = Format("Epar=%s_%d%d%d%d%d.txt", id, now.Year, now.Month, now.Day, now.Hour, now.Minute);
    } else {
        const TEparPort *port = MachineEparPort();
        int p[8] = {};
        if (port)
            for (int i = 0; i < 8; ++i)
                p[i] = port->GetParam(i);
        // Parameter 7 leads, then 0 to 6 follow in order; without a port all eight are 0.
        l[slEpar] =
            Format("Epar=E_NO.:%d/W_Sp:%d/I_Max:%d/Pul_On:%d/P_Ratio:%d/Voltage:%d/Auxiliary:%d/Speed:%d",
                   p[7], p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    }
}

bool TCloudStatus::WriteStatusFile(const TStatusWindowTexts &texts) {
    if (!GetCloudSwitch())
        return false;
    // The fillers index the table without checking its size, so this has to come before them.
    if (lines_.empty()) {
        lines_.assign(StatusLineCount, std::string());
        lines_[slMessage] = "[Message]";
    }
    // An empty SystemID line marks the start lines as not filled yet. fillOnceLines leaves at
    // least "SystemID=" there, so it runs once per object and StartRun keeps the time of the first
    // write.
    if (lines_[slSystemId].empty())
        fillOnceLines();
    refreshLines(texts);
    const std::string path = ResolvePath(StatusFileName);
    if (!ForceDirectories(ExtractFilePath(path)))
        return false;
    return WriteStatusLines(path, lines_);
}

bool IsFileLocked(const std::string &fileName) {
    struct stat st {};
    // lstat looks at the name itself, so a link counts as not locked and the writer goes on to
    // replace it.
    if (lstat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting if the name has become a pipe since the lstat.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = false;
    // Only EWOULDBLOCK means that another holder has the lock; any other failure counts as not
    // locked.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        locked = errno == EWOULDBLOCK;
    } else {
        flock(fd, LOCK_UN);
        // F_GETLK sets no lock: it asks whether a write lock could be set and changes l_type to
        // F_UNLCK if so. A length of 0 reaches to the end of the file, and a write lock also
        // collides with read locks.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;
        locked = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    close(fd);
    return locked;
}

bool WriteStatusLines(const std::string &fileName, const std::vector<std::string> &lines) {
    if (IsFileLocked(fileName))
        return false;
    std::string bytes;
    for (const std::string &line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    // Whatever stood at the name (a file, a link planted by someone else) is replaced, and nothing a
    // link points at is touched. Readable by the service like any file the program writes. Not
    // flushed: it is written again at the next interval, and a flush could hold the window up
    // every 50 ms. Its temporary file is one that the start-up clean-up knows.
    TSaveOptions options;
    options.Flush = false;
    options.FollowLink = false;
    options.Mode = 0644;
    return WriteFileAtomic(fileName, bytes, options);
}
