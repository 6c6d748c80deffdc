// tushu-z3950: one Z39.50 or SRU search through libyaz, in a process of its own.
//
// libyaz trusts what a target sends (a Content-Length of 2 GiB, a BER length past the end)
// and ends the process when it cannot allocate; a target that sends a byte now and then keeps
// it waiting for ever. The program therefore never runs libyaz itself: it starts this helper
// for each search, with the search on the command line, and kills it at the run's deadline.
// The helper limits its own memory and CPU time, dies with the program that started it, and
// writes nothing but its answer:
//
//   tushu-z3950 z3950|sru HOST PORT DATABASE SYNTAX COUNT TIMEOUT QUERY
//
// stdout: one line "R <n>" followed by n bytes per record, "E <n>" followed by n bytes for the
// target's error. Exit code 0 when the search ran, 2 on bad arguments.

#include <yaz/log.h>
#include <yaz/zoom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Far more than a search needs (libyaz and a few records of at most 200 KB each).
constexpr rlim_t kMemoryBytes = 256ul * 1024 * 1024;
// The largest record passed on.
constexpr int kMaxRecordBytes = 200000;
constexpr int kMaxRecords = 50;

void limitSelf(int timeoutSeconds)
{
    // Gone with the program that started it, whatever happens to that program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        _exit(1);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than this.
    const rlimit memory {kMemoryBytes, kMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlim_t cpu = rlim_t(timeoutSeconds) + 2;
    const rlimit cpuLimit {cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &cpuLimit);
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A wall-clock end of its own, should the program fail to kill it.
    alarm(unsigned(timeoutSeconds) + 5);
}

void silenceLibrary()
{
    // libyaz logs in English to stderr; the program shows its own messages.
    yaz_log_init_level(0);
    yaz_log_init_file(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

void put(char kind, const char *bytes, size_t length)
{
    std::printf("%c %zu\n", kind, length);
    std::fwrite(bytes, 1, length, stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 9)
        return 2;
    const bool sru = std::strcmp(argv[1], "sru") == 0;
    const char *host = argv[2];
    const int port = std::atoi(argv[3]);
    const char *database = argv[4];
    const char *syntax = argv[5];
    const int count = std::atoi(argv[6]);
    const int timeout = std::atoi(argv[7]);
    const char *query = argv[8];
    if (count < 1 || count > kMaxRecords || timeout < 1 || timeout > 600 || port < 0 || port > 65535)
        return 2;
    limitSelf(timeout);
    silenceLibrary();

    ZOOM_options options = ZOOM_options_create();
    ZOOM_options_set(options, "timeout", argv[7]);
    ZOOM_options_set(options, "databaseName", database);
    ZOOM_options_set(options, "count", argv[6]);
    if (sru) {
        ZOOM_options_set(options, "sru", "get");
        ZOOM_options_set(options, "sru_version", "1.1");
        ZOOM_options_set(options, "schema", "marcxml");
        ZOOM_options_set(options, "preferredRecordSyntax", "xml");
    } else {
        ZOOM_options_set(options, "preferredRecordSyntax", syntax);
    }
    ZOOM_connection c = ZOOM_connection_create(options);
    ZOOM_connection_connect(c, host, sru ? 0 : port);
    const char *message = nullptr;
    const char *info = nullptr;
    ZOOM_resultset results = nullptr;
    if (ZOOM_connection_error(c, &message, &info) == 0) {
        ZOOM_query q = ZOOM_query_create();
        const int bad = sru ? ZOOM_query_cql(q, query) : ZOOM_query_prefix(q, query);
        if (bad == 0)
            results = ZOOM_connection_search(c, q);
        ZOOM_query_destroy(q);
    }
    auto putError = [&] {
        std::string text = message ? message : "";
        if (info && *info)
            text += std::string(": ") + info;
        put('E', text.data(), text.size());
    };
    if (ZOOM_connection_error(c, &message, &info) != 0) {
        putError();
    } else if (results) {
        const size_t size = ZOOM_resultset_size(results);
        const size_t wanted = size < size_t(count) ? size : size_t(count);
        int taken = 0;
        for (size_t i = 0; i < wanted; ++i) {
            ZOOM_record rec = ZOOM_resultset_record(results, i);
            if (!rec)
                break;
            int length = 0;
            const char *raw = ZOOM_record_get(rec, "raw", &length);
            if (raw && length > 0 && length <= kMaxRecordBytes) {
                put('R', raw, size_t(length));
                ++taken;
            }
        }
        if (ZOOM_connection_error(c, &message, &info) != 0 && taken == 0)
            putError();
    }
    std::fflush(stdout);
    // The answer is out: the rest is the library letting go, which the program need not wait for.
    _exit(0);
}
