// Writes the report files of several runs of one system-testing campaign, for
// the benchmark. Every run has the same campaign structure (suites, test
// cases, procedures, WAITTIL commands, the same labels in the same places)
// with times, values and log chatter of its own, and a few elements missing
// or added, as real runs of a campaign differ. The files depend only on the
// arguments.
//
// The campaign's shape sets how many of the lines are coded and how far the
// runs differ (Shape below): "mixed" (the default), "sparse", "dense" (whose
// runs run the test cases of a suite each in an order of its own), "many"
// and "poor" (long suites of short test cases, each run with an order and a
// set of its own).
//
// Shape of a file: a header line with the report tag, then top-level
// scenarios: a setup scenario, the suites, a cleanup scenario. A suite's body
// holds test cases (nested scenarios), which hold steps and sometimes
// sub-scenarios of their own. A step is a SEND (SN with CH lines), a WAITTIL
// (DW with EV and DX blocks, each with CH lines), a PRINT (PT) or a
// procedure call (DP ... FP). Between the coded lines stand uncoded log lines:
// about every other line in the mixed shape.
//
// The parser keeps one stack entry per open top-level scenario and per
// block of a WAITTIL, and a few per nesting level; the shape stays far
// below a stack of 150 entries: at most 80 top-level scenarios, three
// levels of scenarios, two of procedures and six blocks per WAITTIL.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "random.h"

namespace {

const char* const kMessageStems[] = {
    "ATTACH", "DETACH", "PAGING", "HANDOVER", "BEARER_SETUP", "BEARER_MODIFY", "BEARER_RELEASE",
    "AUTH", "SECURITY_MODE", "IDENTITY", "TAU", "SERVICE", "CONTEXT_SETUP", "CONTEXT_RELEASE",
    "PATH_SWITCH", "RESET", "ERROR", "HEARTBEAT", "LINK_STATUS", "CONFIG_UPDATE",
    "LOCATION_REPORT", "MEASUREMENT", "CELL_INFO", "SMS_DELIVER", "SMS_SUBMIT", "CALL_SETUP",
    "CALL_RELEASE", "ALERTING", "CONNECT", "DISCONNECT", "REGISTER", "SUBSCRIBE", "NOTIFY",
    "PUBLISH", "INVITE", "CANCEL", "UPDATE_LOCATION", "PURGE", "OVERLOAD_START", "OVERLOAD_STOP"};
const char* const kMessageSuffixes[] = {"_REQ", "_RSP", "_IND", "_CNF", "_ACK", "_REJ", "_CMPL", "_FAIL"};
const char* const kInterfaces[] = {"S1AP", "NAS", "GTPC", "SIP", "DIAMETER", "MAP",
                                   "ISUP", "X2AP", "RRC", "LINK_A", "LINK_B", "OAM"};
const char* const kProcedureVerbs[] = {"ATTACH", "DETACH", "REGISTER", "AUTHENTICATE", "OPEN",
                                       "CLOSE", "RESET", "CONFIGURE", "CHECK", "PURGE"};
const char* const kProcedureObjects[] = {"UE", "SESSION", "LINK", "BEARER", "CELL", "SUBSCRIBER"};
const char* const kCounters[] = {
    "NB_ATTEMPTS", "NB_RETRIES", "CPU_LOAD", "MEM_USED_KB", "QUEUE_DEPTH", "LATENCY_MAX",
    "LATENCY_AVG", "DROPPED_PDUS", "THROUGHPUT_KBPS", "ACTIVE_SESSIONS", "OPEN_LINKS",
    "TIMER_T3410", "TIMER_T3460", "PAGING_COUNT", "HANDOVER_COUNT", "SMS_QUEUED",
    "CALLS_ACTIVE", "BEARERS_ACTIVE", "REJECT_COUNT", "CHECKSUM_ERRORS"};
const char* const kFields[] = {"imsi", "msisdn", "cause", "cell_id", "tac", "bearer_id", "qci",
                               "apn", "ip_addr", "seq_no", "teid", "ue_id", "result", "text"};
const char* const kAreas[] = {"ROUTING", "MOBILITY", "BILLING", "SIGNALLING", "OVERLOAD",
                              "SMS", "VOICE", "DATA", "ROAMING", "SECURITY"};
const char* const kSubScenarios[] = {"SUB_PRECONDITIONS", "SUB_TRAFFIC", "SUB_CHECKS",
                                     "SUB_RECOVERY", "SUB_LOAD_RAMP", "SUB_FAILOVER"};
const char* const kComponents[] = {"dispatcher", "codec", "timer", "router", "matcher",
                                   "script", "stats", "session", "transport", "oam"};
const char* const kStates[] = {"IDLE", "CONNECTING", "CONNECTED", "RELEASING", "WAITING", "SUSPENDED"};
const char* const kApns[] = {"internet", "ims", "mms.operator", "corp.vpn", "iot.m2m"};
const char* const kPeerTexts[] = {"busy", "try later", "unknown subscriber", "ok", "overload"};

constexpr uint32_t kTopLevelScenariosMax = 80;

// What differs between the shapes of a campaign.
struct Shape {
    enum Chatter : uint8_t { MIXED, HEAVY, RARE };
    const char* name;
    // Bytes of a file per coded line of its shape, log lines included: sets
    // the number of test cases from the requested size.
    uint64_t bytes_per_coded_line;
    // The log lines after a coded line: MIXED none to two or a hex dump,
    // HEAVY about five, RARE seldom one.
    Chatter chatter;
    // CH lines under an SN line: fewer than this, the small counts more often.
    uint32_t send_checks;
    // CH lines under an EV or DX block: at most this many.
    uint32_t block_checks;
    // Every run runs the test cases of a suite in an order of its own, so that
    // runs after the first match poorly: a test case that comes earlier than
    // in the runs before is compared with nothing.
    bool shuffled;
    // Coded lines of a suite: sets the number of suites from the size.
    uint32_t suite_lines;
    // Elements (steps and sub-scenarios) of a test case's body: from ... to.
    uint32_t test_case_elements_min, test_case_elements_max;
    // Each run of a shuffled shape leaves out each test case with a
    // probability of per_mille / 1000: a set of its own.
    uint32_t left_out_per_mille;
};

const Shape kShapes[] = {
    // About every other line coded.
    {"mixed", 90, Shape::MIXED, 6, 4, false, 600, 4, 30, 0},
    // About one line in six coded, the runs alike.
    {"sparse", 375, Shape::HEAVY, 2, 1, false, 600, 4, 30, 0},
    // Nearly every line coded, the test cases in another order in every run.
    {"dense", 31, Shape::RARE, 2, 1, true, 600, 4, 30, 0},
    // Nearly every line coded, the runs alike: meant for many short runs.
    {"many", 31, Shape::RARE, 2, 1, false, 600, 4, 30, 0},
    // Nearly every line coded, long suites of short test cases, each run
    // with an order and a set of its own: meant for many runs that match
    // poorly, whose comparison lists grow long.
    {"poor", 25, Shape::RARE, 2, 1, true, 20000, 1, 6, 200},
};

struct Block {
    uint16_t message;
    uint8_t iface;
    uint8_t checks;  // CH lines under it
    bool timeout;    // a DX block
    bool unnamed;    // the EV line names its interface only
};

struct Step {
    enum Kind : uint8_t { SEND, WAIT, PRINT, CALL };
    Kind kind;
    uint16_t label;  // message, counter or procedure number
    uint8_t iface;
    uint8_t checks;  // CH lines under an SN line
    std::vector<Block> blocks;
};

struct Procedure {
    std::string name;
    std::vector<Step> steps;
};

// What every run shares: the labels and the procedures with their steps.
struct Campaign {
    const Shape& profile;
    std::string name;
    std::vector<std::string> messages;
    std::vector<Procedure> procedures;
    // Procedures from this number on call others; those before do not.
    uint32_t first_composite = 0;

    Campaign(const Shape& shape_of_runs, uint64_t seed);
    Step random_step(Rng& shape, bool with_calls) const;
};

Step Campaign::random_step(Rng& shape, bool with_calls) const
{
    Step step{};
    const uint32_t roll = shape.below(100);
    if (roll < 35) {
        step.kind = Step::SEND;
        step.label = uint16_t(shape.skewed(uint32_t(messages.size())));
        step.checks = uint8_t(shape.skewed(profile.send_checks));
    } else if (roll < 65) {
        step.kind = Step::WAIT;
        step.label = uint16_t(shape.skewed(uint32_t(messages.size())));
        const uint32_t blocks = shape.between(1, 4);
        for (uint32_t i = 0; i < blocks; ++i) {
            Block block{};
            block.message = i == 0 ? step.label : uint16_t(shape.skewed(uint32_t(messages.size())));
            block.iface = uint8_t(shape.below(std::size(kInterfaces)));
            block.checks = uint8_t(shape.between(i == 0 ? 1 : 0, profile.block_checks));
            block.timeout = i > 0 && shape.chance(150);
            block.unnamed = shape.chance(30);
            step.blocks.push_back(block);
        }
    } else if (roll < 80 || !with_calls) {
        step.kind = Step::PRINT;
        step.label = uint16_t(shape.skewed(std::size(kCounters)));
    } else {
        step.kind = Step::CALL;
        step.label = uint16_t(shape.below(uint32_t(procedures.size())));
    }
    step.iface = uint8_t(shape.below(std::size(kInterfaces)));
    return step;
}

Campaign::Campaign(const Shape& shape_of_runs, uint64_t seed) : profile(shape_of_runs)
{
    Rng shape(stream_seed(seed, 1));
    name = "NIGHTLY_" + std::to_string(seed % 10000);
    for (const char* stem : kMessageStems)
        for (const char* suffix : kMessageSuffixes)
            messages.push_back(std::string(stem) + suffix);
    // Mixed, so that the favourites of the skewed picks are not all of one stem.
    for (size_t i = messages.size(); i > 1; --i)
        std::swap(messages[i - 1], messages[shape.below(uint32_t(i))]);

    for (const char* verb : kProcedureVerbs)
        for (const char* object : kProcedureObjects)
            procedures.push_back({std::string("PROC_") + verb + "_" + object, {}});
    first_composite = uint32_t(procedures.size() * 2 / 3);
    for (uint32_t p = 0; p < procedures.size(); ++p) {
        const uint32_t steps = shape.between(2, 8);
        for (uint32_t i = 0; i < steps; ++i) {
            Step step = random_step(shape, false);
            if (p >= first_composite && shape.chance(250)) {
                step.kind = Step::CALL;
                step.label = uint16_t(shape.below(first_composite));
                step.blocks.clear();
            }
            procedures[p].steps.push_back(step);
        }
    }
}

// One run's report file.
class Report {
public:
    Report(std::FILE* out, const Campaign& campaign, uint64_t seed, uint32_t run, uint32_t runs,
           uint64_t size)
        : out_(out), campaign_(campaign), seed_(seed), shape_(stream_seed(seed, 2)),
          run_rng_(stream_seed(seed, 100 + run)), run_(run), runs_(runs),
          total_lines_(size / campaign.profile.bytes_per_coded_line)
    {
    }

    void write();

private:
    void coded(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void put(const char* line);
    void put_formatted(const char* format, va_list arguments);
    void chatter();
    void hex_dump(uint32_t rows);
    void log_line();
    void field_line();
    void tick(uint32_t low, uint32_t high) { clock_ms_ += run_rng_.between(low, high); }

    void checks(uint32_t count, uint32_t first_field);
    void step(const Step& step);
    void steps(uint32_t count, bool with_calls);
    void sub_scenario();
    void test_case(const char* area, uint32_t number);
    void shuffled_test_cases(const char* area, uint64_t end_line);
    void suite(uint32_t number, uint64_t end_line);
    void service_scenario(const char* label, uint32_t first_procedure);

    // Hides what the current run does not have while the shape goes on.
    struct Hidden {
        Hidden(Report& report, bool hide) : report_(report), hide_(hide) { report_.hidden_ += hide; }
        ~Hidden() { report_.hidden_ -= hide_; }
        Report& report_;
        bool hide_;
    };
    // What the current run adds to the shape; not counted in its size.
    struct Extra {
        explicit Extra(Report& report) : report_(report) { ++report_.extra_; }
        ~Extra() { --report_.extra_; }
        Report& report_;
    };

    std::FILE* out_;
    const Campaign& campaign_;
    uint64_t seed_;
    Rng shape_;
    Rng run_rng_;
    uint32_t run_;
    uint32_t runs_;
    uint64_t total_lines_;
    uint64_t shape_lines_ = 0;  // coded lines of the shape written so far
    uint32_t hidden_ = 0;
    uint32_t extra_ = 0;
    uint32_t test_cases_ = 0;
    uint32_t step_number_ = 0;
    uint64_t clock_ms_ = 0;
};

void Report::put(const char* line)
{
    std::fputs(line, out_);
    std::fputc('\n', out_);
}

void Report::coded(const char* format, ...)
{
    if (!extra_)
        ++shape_lines_;
    if (hidden_)
        return;
    va_list arguments;
    va_start(arguments, format);
    put_formatted(format, arguments);
    va_end(arguments);
    chatter();
}

// Log lines never start with a line code: they start with a digit, a blank
// or a punctuation mark.
void Report::log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    put_formatted(format, arguments);
    va_end(arguments);
}

void Report::put_formatted(const char* format, va_list arguments)
{
    char line[256];
    std::vsnprintf(line, sizeof line, format, arguments);
    put(line);
}

// The log lines after a coded line, as the shape has them.
void Report::chatter()
{
    switch (campaign_.profile.chatter) {
    case Shape::MIXED: {
        // None, one, two, or a hex dump.
        const uint32_t roll = run_rng_.below(100);
        if (roll < 45)
            return;
        if (roll < 80) {
            log_line();
        } else if (roll < 92) {
            log_line();
            log_line();
        } else {
            hex_dump(run_rng_.between(2, 5));
        }
        break;
    }
    case Shape::HEAVY: {
        // Three to seven, most of them the fields of the message, sometimes
        // a hex dump after them.
        const uint32_t lines = run_rng_.between(3, 7);
        for (uint32_t i = 0; i < lines; ++i) {
            if (run_rng_.chance(350))
                field_line();
            else
                log_line();
        }
        if (run_rng_.chance(80))
            hex_dump(run_rng_.between(2, 5));
        break;
    }
    case Shape::RARE:
        if (run_rng_.chance(20))
            log_line();
        break;
    }
}

void Report::hex_dump(uint32_t rows)
{
    for (uint32_t row = 0; row < rows; ++row) {
        char bytes[16 * 3 + 1];
        for (int i = 0; i < 16; ++i)
            std::snprintf(bytes + 3 * i, 4, " %02x", unsigned(run_rng_.below(256)));
        log("    %04x:%s", row * 16, bytes);
    }
}

// A field of a decoded message, as a trace prints it.
void Report::field_line()
{
    Rng& r = run_rng_;
    log("      %-20s = %u (0x%x)", r.pick(kFields), r.below(70000), r.below(70000));
}

void Report::log_line()
{
    Rng& r = run_rng_;
    const uint64_t at = clock_ms_ + 22 * 3600000u;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2024-03-%02u %02u:%02u:%02u.%03u", 1 + (run_ - 1) % 28,
                  unsigned(at / 3600000 % 24), unsigned(at / 60000 % 60), unsigned(at / 1000 % 60),
                  unsigned(at % 1000));
    const char* message = campaign_.messages[r.skewed(uint32_t(campaign_.messages.size()))].c_str();
    const char* iface = r.pick(kInterfaces);
    switch (r.below(12)) {
    case 0:
        log("%s [INFO ] dispatcher: message %s queued on %s (queue depth %u/256)", stamp, message,
            iface, r.below(256));
        break;
    case 1:
        log("%s [DEBUG] codec: decoded %u bytes from %s, %u IEs, checksum 0x%08x", stamp,
            r.between(20, 1500), iface, r.between(1, 30), unsigned(r.next()));
        break;
    case 2:
        log("%s [DEBUG] timer: T%u armed for %u ms (guard %u ms)", stamp, r.between(3400, 3499),
            r.between(100, 30000), r.between(10, 500));
        break;
    case 3:
        log("%s [INFO ] transport: link %s keepalive, rtt %u.%03u ms", stamp, iface, r.below(40),
            r.below(1000));
        break;
    case 4:
        log("%s [INFO ] session %u: state %s -> %s", stamp, r.below(100000), r.pick(kStates),
            r.pick(kStates));
        break;
    case 5:
        log("%s [INFO ] stats: rx %u tx %u err %u drop %u", stamp, r.below(1000000),
            r.below(1000000), r.below(50), r.below(20));
        break;
    case 6:
        log("%s [TRACE] script: line %u of %s.vex executed in %u us", stamp, r.between(1, 4000),
            r.pick(kAreas), r.between(3, 9000));
        break;
    case 7:
        log("%s [WARN ] matcher: field \"%s\" expected \"%u\" got \"%u\", ignored by filter", stamp,
            r.pick(kFields), r.below(100), r.below(100));
        break;
    case 8:
        log("--- step %u: expecting %s on %s within %u ms ---", ++step_number_, message, iface,
            r.between(1, 60) * 100);
        break;
    case 9:
        field_line();
        break;
    case 10:
        log("*** %s: retransmission of %s, attempt %u of 3", r.pick(kComponents), message,
            r.between(1, 3));
        break;
    default:
        log("# %s %s: %u messages in flight, %u timers running, heap %u KB", stamp,
            r.pick(kComponents), r.below(500), r.below(200), r.between(20000, 900000));
        break;
    }
}

// CH lines: fields of the message sent or received, in a fixed order.
void Report::checks(uint32_t count, uint32_t first_field)
{
    Rng& r = run_rng_;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t field = (first_field + i) % std::size(kFields);
        char value[80];
        switch (field) {
        case 0: std::snprintf(value, sizeof value, "20801%010u", r.below(2000000000)); break;
        case 1: std::snprintf(value, sizeof value, "336%08u", r.below(100000000)); break;
        case 3: std::snprintf(value, sizeof value, "0x%05x", r.below(0x100000)); break;
        case 7: std::snprintf(value, sizeof value, "%s", r.pick(kApns)); break;
        case 8:
            std::snprintf(value, sizeof value, "10.%u.%u.%u", r.below(256), r.below(256), r.below(256));
            break;
        case 12: std::snprintf(value, sizeof value, "%s", r.chance(950) ? "OK" : "NOK"); break;
        case 13: std::snprintf(value, sizeof value, "peer said \"\"%s\"\"", r.pick(kPeerTexts)); break;
        default: std::snprintf(value, sizeof value, "%u", r.below(65536)); break;
        }
        coded("CH \"%s\" \"%s\"", kFields[field], value);
    }
}

void Report::step(const Step& s)
{
    Rng& r = run_rng_;
    const char* iface = kInterfaces[s.iface];
    switch (s.kind) {
    case Step::SEND: {
        Hidden not_sent(*this, r.chance(2));
        const char* message = campaign_.messages[s.label].c_str();
        tick(2, 60);
        coded("SN \"%s\" \"%s\" \"%llu\" \"%u\"", message, iface, (unsigned long long)clock_ms_,
              r.below(40));
        checks(s.checks, s.label);
        if (r.chance(1)) {
            Extra retransmission(*this);
            tick(500, 3000);
            coded("SN \"%s\" \"%s\" \"%llu\" \"%u\"", message, iface, (unsigned long long)clock_ms_,
                  r.below(40));
            checks(s.checks, s.label);
        }
        break;
    }
    case Step::WAIT: {
        tick(1, 20);
        coded("DW \"WAIT_%s\" \"%s\" \"%llu\"", campaign_.messages[s.label].c_str(), iface,
              (unsigned long long)clock_ms_);
        for (const Block& block : s.blocks) {
            const char* block_iface = kInterfaces[block.iface];
            // A message that did not come in this run: the guard timer's block instead.
            if (block.timeout || r.chance(10)) {
                coded("DX \"T_GUARD\" \"%s\" \"%u\"", block_iface, r.between(1000, 5000));
            } else {
                const char* message = campaign_.messages[block.message].c_str();
                coded("EV \"%s\" \"%s\" \"%u\"", block_iface, block.unnamed ? "?" : message,
                      r.between(1, 800));
            }
            checks(block.checks, block.message);
        }
        if (r.chance(8)) {
            Extra unexpected(*this);
            const uint32_t message = r.skewed(uint32_t(campaign_.messages.size()));
            coded("EV \"%s\" \"%s\" \"%u\"", iface, campaign_.messages[message].c_str(),
                  r.between(1, 800));
            checks(1, message);
        }
        tick(1, 800);
        break;
    }
    case Step::PRINT: {
        Hidden not_printed(*this, r.chance(5));
        const uint32_t roll = r.below(100);
        char value[24];
        if (roll < 90)
            std::snprintf(value, sizeof value, "%u", r.below(5000));
        else if (roll < 97)
            std::snprintf(value, sizeof value, "%u%%", r.below(101));
        else
            std::snprintf(value, sizeof value, "n/a");
        coded("PT \"%s\" \"%s\" \"%s\"", kCounters[s.label], iface, value);
        break;
    }
    case Step::CALL: {
        Hidden not_called(*this, r.chance(2));
        const Procedure& procedure = campaign_.procedures[s.label];
        coded("DP \"%s\"", procedure.name.c_str());
        for (const Step& inner : procedure.steps)
            step(inner);
        if (r.chance(3)) {
            Extra resend(*this);
            Step again{};
            again.kind = Step::SEND;
            again.label = uint16_t(r.skewed(uint32_t(campaign_.messages.size())));
            again.iface = s.iface;
            step(again);
        }
        coded("FP");
        break;
    }
    }
}

void Report::steps(uint32_t count, bool with_calls)
{
    for (uint32_t i = 0; i < count; ++i)
        step(campaign_.random_step(shape_, with_calls));
}

void Report::sub_scenario()
{
    const char* label = shape_.pick(kSubScenarios);
    Hidden skipped(*this, run_rng_.chance(3));
    const uint64_t start = clock_ms_;
    if (shape_.chance(200)) {
        coded("XI \"%s\"", label);
        steps(shape_.between(1, 2), true);
        coded("YI");
    }
    coded("DS \"%s\"", label);
    steps(shape_.between(2, 8), true);
    coded("FS \"%s\" \"%llu\"", label, (unsigned long long)(clock_ms_ - start));
    if (shape_.chance(300)) {
        coded("DT \"%s\"", label);
        steps(shape_.between(0, 2), true);
        coded("YT");
    }
}

void Report::test_case(const char* area, uint32_t number)
{
    char label[40];
    std::snprintf(label, sizeof label, "TC_%s_%04u", area, number);
    Hidden skipped(*this, run_rng_.chance(1));
    const uint64_t start = clock_ms_;
    const uint32_t start_block = shape_.below(100);
    if (start_block < 40) {
        coded("XI \"%s\"", label);
        if (start_block < 35)
            steps(shape_.between(1, 3), true);
        coded("YI");
    }
    coded("DS \"%s\"", label);
    const uint32_t elements =
        shape_.between(campaign_.profile.test_case_elements_min, campaign_.profile.test_case_elements_max);
    for (uint32_t i = 0; i < elements; ++i) {
        if (shape_.chance(50))
            sub_scenario();
        else
            step(campaign_.random_step(shape_, true));
    }
    if (run_rng_.chance(15)) {
        Extra retries(*this);
        coded("PT \"NB_RETRIES\" \"OAM\" \"%u\"", run_rng_.between(1, 3));
    }
    coded("FS \"%s\" \"%llu\"", label, (unsigned long long)(clock_ms_ - start));
    const uint32_t end_block = shape_.below(100);
    if (end_block < 55) {
        coded("DT \"%s\"", label);
        steps(shape_.between(0, 3), true);
        coded("YT");
    } else if (end_block < 62) {
        coded("XE \"%s\" \"verdict FAILED\"", label);
        steps(shape_.between(1, 2), true);
        coded("FE");
    }
}

void Report::suite(uint32_t number, uint64_t end_line)
{
    const char* area = kAreas[number % std::size(kAreas)];
    char label[40];
    std::snprintf(label, sizeof label, "SUITE_%s_%02u", area, number);
    const uint64_t start = clock_ms_;
    coded("XI \"%s\"", label);
    Step setup{};
    setup.kind = Step::CALL;
    setup.label = uint16_t(shape_.below(uint32_t(campaign_.procedures.size())));
    step(setup);
    coded("YI");
    coded("DS \"%s\"", label);
    if (campaign_.profile.shuffled) {
        shuffled_test_cases(area, end_line);
    } else {
        // At least one test case, however small the file.
        do {
            if (shape_.chance(100))
                step(campaign_.random_step(shape_, false));
            test_case(area, ++test_cases_);
        } while (shape_lines_ < end_line);
    }
    coded("FS \"%s\" \"%llu\"", label, (unsigned long long)(clock_ms_ - start));
    coded("DT \"%s\"", label);
    steps(shape_.between(1, 3), true);
    coded("YT");
}

// The test cases of a suite in an order of the run's own. Each test case's
// shape comes from a stream of its own, so that it is the same in every run
// whatever its place; a probe that writes nothing measures it. The suite ends
// where the test cases in campaign order would reach end_line, so that every
// run has the same test cases, but for those that the shape's runs leave out.
void Report::shuffled_test_cases(const char* area, uint64_t end_line)
{
    std::vector<uint32_t> numbers;
    uint64_t lines = shape_lines_;
    do {
        numbers.push_back(++test_cases_);
        Report probe(*this);
        probe.hidden_ = 1;
        probe.shape_ = Rng(stream_seed(seed_, 1000 + numbers.back()));
        probe.test_case(area, numbers.back());
        lines += probe.shape_lines_ - shape_lines_;
    } while (lines < end_line);
    for (size_t i = numbers.size(); i > 1; --i)
        std::swap(numbers[i - 1], numbers[run_rng_.below(uint32_t(i))]);
    const Rng suite_shape = shape_;
    const uint32_t left_out = campaign_.profile.left_out_per_mille;
    for (uint32_t number : numbers) {
        shape_ = Rng(stream_seed(seed_, 1000 + number));
        Hidden not_run(*this, left_out && run_rng_.chance(left_out));
        test_case(area, number);
    }
    shape_ = suite_shape;
}

// The campaign's setup and cleanup: procedure calls, no nested scenario.
void Report::service_scenario(const char* label, uint32_t first_procedure)
{
    const uint64_t start = clock_ms_;
    coded("DS \"%s\"", label);
    for (uint32_t p = first_procedure; p < campaign_.procedures.size(); p += 7) {
        Step call{};
        call.kind = Step::CALL;
        call.label = uint16_t(p);
        step(call);
    }
    coded("FS \"%s\" \"%llu\"", label, (unsigned long long)(clock_ms_ - start));
}

void Report::write()
{
    Rng& r = run_rng_;
    log("VEX_REPORT campaign \"%s\" run %u of %u host \"tb-lab-%02u\" date \"2024-03-%02u\"",
        campaign_.name.c_str(), run_, runs_, r.between(1, 12), 1 + (run_ - 1) % 28);
    log("# vex runner 4.2.1, campaign %s, %zu procedures loaded", campaign_.name.c_str(),
        campaign_.procedures.size());
    log("# configuration: /etc/vex/%s.cfg (%u entries), log level TRACE", campaign_.name.c_str(),
        r.between(200, 600));
    for (int i = 0; i < 6; ++i)
        log_line();

    const uint64_t suites =
        std::min<uint64_t>(kTopLevelScenariosMax - 2,
                           std::max<uint64_t>(2, total_lines_ / campaign_.profile.suite_lines));
    service_scenario("CAMPAIGN_SETUP", 0);
    // The cleanup scenario is about as long as the setup scenario.
    const uint64_t service_lines = shape_lines_;
    const uint64_t suite_lines =
        total_lines_ > 2 * service_lines ? total_lines_ - 2 * service_lines : 0;
    for (uint32_t s = 1; s <= suites; ++s)
        suite(s, service_lines + suite_lines * s / suites);
    service_scenario("CAMPAIGN_CLEANUP", 3);
    log("# campaign %s run %u finished after %llu ms, %u test cases", campaign_.name.c_str(), run_,
        (unsigned long long)clock_ms_, test_cases_);
}

// A size in bytes, with an optional K, M or G suffix (powers of 1024).
bool parse_size(const char* text, uint64_t& size)
{
    char* end;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || errno || text[0] == '-')
        return false;
    uint64_t unit = 1;
    switch (*end) {
    case '\0': break;
    case 'K': case 'k': unit = 1ull << 10; ++end; break;
    case 'M': case 'm': unit = 1ull << 20; ++end; break;
    case 'G': case 'g': unit = 1ull << 30; ++end; break;
    default: return false;
    }
    if (*end)
        return false;
    size = value * unit;
    return size > 0;
}

bool parse_count(const char* text, uint64_t& value)
{
    char* end;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return end != text && !*end && !errno && text[0] != '-';
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--shape=SHAPE] SEED RUNS SIZE OUTDIR\n"
                 "  writes OUTDIR/run1.rod ... OUTDIR/runRUNS.rod, runs of one campaign, and\n"
                 "  prints their paths, one a line\n"
                 "  SHAPE mixed (the default): about every other line coded, runs alike;\n"
                 "        sparse: about one line in six coded, runs alike;\n"
                 "        dense: nearly every line coded, test cases in another order in\n"
                 "        every run; many: nearly every line coded, runs alike; poor: nearly\n"
                 "        every line coded, long suites of short test cases, each run with an\n"
                 "        order and a set of test cases of its own\n"
                 "  SEED  unsigned integer; the same arguments give the same files\n"
                 "  RUNS  number of report files, 1 to 99\n"
                 "  SIZE  approximate size of each file in bytes, suffix K, M or G allowed\n"
                 "        (powers of 1024), e.g. 100M\n"
                 "  OUTDIR  created if missing\n",
                 program);
    return 2;
}

// The shape named by an option "--shape=NAME", or null.
const Shape* parse_shape(const char* option)
{
    constexpr char prefix[] = "--shape=";
    if (std::strncmp(option, prefix, sizeof prefix - 1))
        return nullptr;
    for (const Shape& shape : kShapes)
        if (!std::strcmp(option + sizeof prefix - 1, shape.name))
            return &shape;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = argv[0];
    const Shape* shape = &kShapes[0];
    if (argc > 1 && argv[1][0] == '-') {
        shape = parse_shape(argv[1]);
        if (!shape)
            return usage(program);
        --argc;
        ++argv;
    }
    uint64_t seed, runs, size;
    if (argc != 5 || !parse_count(argv[1], seed) || !parse_count(argv[2], runs) || runs < 1 ||
        runs > 99 || !parse_size(argv[3], size))
        return usage(program);
    const std::filesystem::path directory(argv[4]);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", program, argv[4], error.message().c_str());
        return 1;
    }

    const Campaign campaign(*shape, seed);
    for (uint32_t run = 1; run <= runs; ++run) {
        const std::string path = (directory / ("run" + std::to_string(run) + ".rod")).string();
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "%s: cannot open %s: %s\n", program, path.c_str(), std::strerror(errno));
            return 1;
        }
        std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
        Report(out, campaign, seed, run, uint32_t(runs), size).write();
        if (std::ferror(out) | std::fclose(out)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
