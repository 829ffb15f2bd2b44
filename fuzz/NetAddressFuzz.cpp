// Fuzz target: the remote-monitoring server's address in "JQVidu.ini", as start-up and the network
// dialog read it, and a typed address saved by the dialog. Input: the settings file, "\n--\n", the
// typed address. The address read is one line without outer blanks; a saved address reads
// back as typed (trimmed), one with a line break or another control character is refused and the stored one stays; either way
// every other key of the file reads as before. The address check of Save takes a text only when the
// network reader reads it as an IP address, and blanks around it change nothing.
#include "FuzzCheck.h"

#include "mainwindow/setup/NetSetUnit.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QHostAddress>

#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

// Every value of the file but the address, as "section/key=value".
std::vector<std::string> othersOf(const TIniFile &ini) {
    std::vector<std::string> values;
    for (const std::string &section : ini.ReadSections())
        for (const std::string &key : ini.ReadSection(section))
            if (!(SameText(section, "Net") && SameText(key, "MachAddr")))
                values.push_back(section + "/" + key + "=" + ini.ReadString(section, key, ""));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    f.Write("JQVidu.ini", NextFuzzPart(rest));
    const std::string typed(NextFuzzPart(rest));

    TIniFile ini(f.File("JQVidu.ini"));
    const std::string stored = ReadMachineAddress(ini);
    FUZZ_CHECK(stored.find('\n') == std::string::npos);
    FUZZ_CHECK(stored == Trim(stored));
    const auto others = othersOf(ini);

    const std::string error = ServerAddressError(typed);
    FUZZ_CHECK(error == ServerAddressError(Trim(typed)));
    if (error.empty() && !Trim(typed).empty()) {
        QHostAddress address;
        FUZZ_CHECK(address.setAddress(QString::fromStdString(Trim(typed))));
    }

    const bool taken = WriteMachineAddress(ini, typed);
    FUZZ_CHECK(taken == TIniFile::Writable(typed));
    if (!ini.UpdateFile())
        return 0; // a damaged file is not written over
    const TIniFile again(f.File("JQVidu.ini"));
    FUZZ_CHECK(ReadMachineAddress(again) == (taken ? Trim(typed) : stored));
    FUZZ_CHECK(othersOf(again) == others);
    return 0;
}
