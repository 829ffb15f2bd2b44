// Fuzz target: the requests of the monitoring server. The first two bytes give the size of the file
// a transfer sends; the rest are requests separated by '\n', each one read event. Whatever they are,
// the state stays 0, 1 or 3, a transfer sends its file in order in chunks of at most 4096 bytes and
// never more than the file, the run-state record is 168 bytes, and a text that ends a transfer comes
// back unchanged; an idle link answers nothing else.
#include "FuzzCheck.h"

#include "mainwindow/setup/SocketDef.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const size_t fileSize = size_t(data[0]) | size_t(data[1]) << 8;
    std::string file(fileSize, '\0');
    for (size_t i = 0; i < fileSize; ++i)
        file[i] = char(i * 31 + 7);
    TRemoteSources sources;
    sources.LoadCutInfo = [&file](std::string &bytes) {
        bytes = file;
        return true;
    };
    sources.MakeScreenshot = sources.LoadCutInfo;
    sources.RunState = [] { return EncodeRemoteRunState(TRemoteRunState{}); };

    TRemoteTransfer transfer;
    size_t sent = 0;
    std::string_view rest(reinterpret_cast<const char *>(data) + 2, size - 2);
    while (true) {
        const size_t end = rest.find('\n');
        const std::string_view request = rest.substr(0, end);
        const uint8_t before = transfer.State();
        const std::string answer = transfer.HandleRemoteRequest(request, sources);
        const uint8_t after = transfer.State();
        FUZZ_CHECK(after == 0 || after == 1 || after == 3);
        if (before == 0) {
            if (request == "GetCoorInfo") {
                FUZZ_CHECK(answer.size() == RemoteRunStateSize && after == 0);
            } else if (request == "InfoStart" || request == "GetScreen") {
                FUZZ_CHECK(after == (request == "InfoStart" ? 3 : 1));
                FUZZ_CHECK(answer == file.substr(0, RemoteChunkSize));
                sent = answer.size();
            } else {
                FUZZ_CHECK(answer.empty() && after == 0);
            }
        } else if (request == "Next") {
            FUZZ_CHECK(after == before);
            FUZZ_CHECK(answer.size() <= RemoteChunkSize && sent + answer.size() <= file.size());
            FUZZ_CHECK(answer == file.substr(sent, answer.size()));
            FUZZ_CHECK(answer.size() == std::min(RemoteChunkSize, file.size() - sent));
            sent += answer.size();
        } else {
            FUZZ_CHECK(after == 0);
            FUZZ_CHECK(request == "Stop" ? answer.empty() : answer == request);
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
