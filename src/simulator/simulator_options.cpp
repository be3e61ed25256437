/*
 * Turns the text given after "--simulate=" into SimulatorOptions and supplies the help text for
 * it. parseSimulatorOptions trims the text, splits it at commas and hands each trimmed part to
 * applyOption. applyOption looks the part's name up in OptionRows: a flag row sets its bool and
 * refuses any value, and any other row runs its apply function on the value. A false result from
 * apply becomes a Fail carrying that row's needs text. The first bad part ends parsing, and an
 * option given twice is applied twice, so the later value stands.
 */
#include "simulator/simulator_options.h"

#include <QStringList>
#include <optional>

namespace kor57 {

namespace {

// True for an empty string. Each character must lie in 0x20..0x7E, so control characters and
// anything beyond ASCII are refused, which also keeps the toLatin1 conversions below exact.
bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// A whole number of at least `least`, or nothing.
std::optional<qint64> atLeast(const QString& value, qint64 least) {
    bool ok = false;
    // ok is false for an empty value, for text that is not a number and for a number beyond
    // qint64, so "fail-step=" is refused like "fail-step=x".
    const qint64 n = value.toLongLong(&ok);
    return ok && n >= least ? std::optional<qint64>(n) : std::nullopt;
}

// An int of at least `least` (larger than an int is no int), or nothing.
std::optional<int> intAtLeast(const QString& value, int least) {
    bool ok = false;
    // toInt fails beyond the int range, so "3000000000" counts as no number at all rather than as
    // a large one.
    const int n = value.toInt(&ok);
    return ok && n >= least ? std::optional<int>(n) : std::nullopt;
}

// One option: either a flag it sets (it takes no value), or how its value is stored, with
// what the option needs when the value is wrong.
struct OptionRow {
    const char* name;
    // Null in value rows; applyOption tests flag before apply, so a row uses exactly one of flag
    // and apply.
    bool SimulatorOptions::*flag;
    // Returns false to refuse the value. It may have written to the options by then, but the Fail
    // that follows discards them.
    bool (*apply)(SimulatorOptions& options, const QString& value);
    const char* needs;
};

// One apply function serves the three step options, with the template argument choosing the
// StepFaults member. Steps are counted from 1, so 0 or a negative number is refused and leaves the
// member unchanged.
template <qint64 StepFaults::*Step> bool applyStep(SimulatorOptions& options, const QString& v) {
    const std::optional<qint64> n = atLeast(v, 1);
    if (n) {
        options.stepFaults.*Step = *n;
    }
    return n.has_value();
}

const OptionRow OptionRows[] = {
    {"unplugged", &SimulatorOptions::unplugged, nullptr, nullptr},
    {"corrupt-framing", &SimulatorOptions::corruptFraming, nullptr, nullptr},
    {"memory-full", &SimulatorOptions::memoryFull, nullptr, nullptr},
    {"bad-first-block", &SimulatorOptions::badFirstBlock, nullptr, nullptr},
    {"bad-echo", &SimulatorOptions::badEcho, nullptr, nullptr},
    {"logger", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         // Any value other than "demo" clears demoSets, even a refused one such as "logger=full",
         // but that refusal ends parsing anyway.
         o.demoSets = v == u"demo";
         return v == u"demo" || v == u"empty";
     },
     "simulator option 'logger' is logger=demo or logger=empty"},
    {"interval", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         const std::optional<int> seconds = intAtLeast(v, 1);
         // The upper bound of 60 also keeps the cast to quint8 in range.
         if (!seconds || *seconds > 60) {
             return false;
         }
         o.recordingInterval = static_cast<quint8>(*seconds);
         return true;
     },
     "simulator option 'interval' needs seconds from 1 to 60, for example interval=5"},
    {"fail-at-block", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         // value_or(0) uses 0 as the refusal mark. This works because every accepted value is at
         // least 1: "fail-at-block=0" stores 0 and fails.
         o.failAtBlock = intAtLeast(v, 1).value_or(0);
         return o.failAtBlock != 0;
     },
     "simulator option 'fail-at-block' needs a whole number of 1 or more, for example "
     "fail-at-block=3"},
    {"fail-write", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         if (v.size() != 1 || !isPrintableAscii(v)) {
             return false;
         }
         // Stores the character's code, so fail-write=p stores 'p'. The value must be exactly one
         // character, so "fail-write=pq" is refused.
         o.failWriteCode = v.at(0).unicode();
         return true;
     },
     "simulator option 'fail-write' needs one command letter, for example fail-write=p"},
    {"model", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         if (v.size() != 3 || !isPrintableAscii(v)) {
             return false;
         }
         o.modelCode = v.toLatin1();
         return true;
     },
     "simulator option 'model' needs three letters, for example model=XYZ"},
    {"serial", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         // Needs 1 to 63 printable ASCII characters. An empty value or a 64-character one gives
         // the needs message.
         if (v.isEmpty() || v.size() > 63 || !isPrintableAscii(v)) {
             return false;
         }
         o.serialNumber = v.toLatin1();
         return true;
     },
     "simulator option 'serial' needs 1 to 63 printable ASCII characters"},
    {"bad-clock", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         o.badClockEvery = intAtLeast(v, 1).value_or(0);
         return o.badClockEvery != 0;
     },
     "simulator option 'bad-clock' needs a whole number of 1 or more, for example bad-clock=10"},
    {"fail-step", nullptr, applyStep<&StepFaults::fail>,
     "simulator option 'fail-step' needs a step number of 1 or more, for example fail-step=12"},
    {"bad-reply", nullptr, applyStep<&StepFaults::badReply>,
     "simulator option 'bad-reply' needs a step number of 1 or more, for example bad-reply=12"},
    {"unplug-at", nullptr, applyStep<&StepFaults::unplug>,
     "simulator option 'unplug-at' needs a step number of 1 or more, for example unplug-at=12"},
    {"fail-every", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         o.failEvery = intAtLeast(v, 1).value_or(0);
         return o.failEvery != 0;
     },
     "simulator option 'fail-every' needs a whole number of 1 or more, for example "
     "fail-every=5"},
    {"fail-random", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         bool ok = false;
         const double p = v.toDouble(&ok);
         // The test is written as a negation so that a NaN, which fails both comparisons, is
         // refused as well. Both 0 and 1 are accepted.
         if (!ok || !(p >= 0.0 && p <= 1.0)) {
             return false;
         }
         o.failProbability = p;
         return true;
     },
     "simulator option 'fail-random' needs a probability from 0 to 1, for example "
     "fail-random=0.2"},
    {"seed", nullptr,
     [](SimulatorOptions& o, const QString& v) {
         bool ok = false;
         // toUInt covers the whole 32-bit range, so 4294967295 is accepted and 4294967296 is
         // refused. A refused seed leaves the options' seed as it was.
         const uint seed = v.toUInt(&ok);
         if (ok) {
             o.seed = seed;
         }
         return ok;
     },
     "simulator option 'seed' needs a whole number from 0 to 4294967295"},
};

// One option, "name" or "name=value", into the options.
Result<void> applyOption(SimulatorOptions& options, const QString& option) {
    // Only the first '=' splits, so "serial=A=B" gives the name "serial" and the value "A=B".
    // "name=" gives an empty value, which is not the same as having no '=' at all.
    const qsizetype equals = option.indexOf(u'=');
    const QString name = equals < 0 ? option : option.left(equals);
    const QString value = equals < 0 ? QString() : option.mid(equals + 1);
    for (const OptionRow& row : OptionRows) {
        if (name != QLatin1String(row.name)) {
            continue;
        }
        if (row.flag != nullptr) {
            // Tests for the '=' rather than the value, so "bad-echo=" is refused just like
            // "bad-echo=1".
            if (equals >= 0) {
                return Fail(QStringLiteral("simulator option '%1' takes no value").arg(name));
            }
            options.*row.flag = true;
            return {};
        }
        // A value row given with no '=' reaches here with an empty value, which each apply
        // refuses; "interval" alone therefore gives the interval message.
        if (!row.apply(options, value)) {
            return Fail(QString::fromLatin1(row.needs));
        }
        return {};
    }
    // The message quotes the whole part, value included, for example "unknown simulator option
    // 'colour=red'".
    return Fail(QStringLiteral("unknown simulator option '%1'").arg(option));
}

} // namespace

Result<SimulatorOptions> parseSimulatorOptions(const QString& text) {
    SimulatorOptions options;
    const QString trimmed = text.trimmed();
    // Empty or blank text gives the default options without an error.
    if (trimmed.isEmpty()) {
        return options;
    }
    // An empty part is refused, so "a,,b" or a trailing comma in "seed=7," fails and the message
    // quotes the whole original text.
    for (const QString& part : trimmed.split(u',')) {
        const QString option = part.trimmed();
        if (option.isEmpty()) {
            return Fail(QStringLiteral("empty simulator option in '%1'").arg(text));
        }
        // The first refusal returns its message unchanged. Options applied before it are lost with
        // the local options.
        if (Result<void> applied = applyOption(options, option); !applied) {
            return Fail(applied.error());
        }
    }
    return options;
}

// Only text: nothing here is checked against OptionRows, so a new row needs its own line in this
// help as well.
QString simulatorOptionsHelp() {
    return QStringLiteral(
        "--simulate[=OPTIONS]  use the simulated meter instead of a real one. OPTIONS is a\n"
        "                      comma-separated list of:\n"
        "    unplugged         no meter is plugged in: every open fails\n"
        "    model=XYZ         answer the connect probe with another model code\n"
        "    serial=TEXT       the meter's serial number (default SIM00057)\n"
        "    fail-every=K      every K-th read of a reply fails\n"
        "    fail-random=P     each read fails with probability P (0 to 1)\n"
        "    seed=N            seed of the room sound, the demo data sets and fail-random\n"
        "                      (default 57)\n"
        "    corrupt-framing   replies carry wrong start and end bytes\n"
        "    memory-full       the logger memory starts full: REC records nothing\n"
        "    logger=empty      the logger memory starts without data sets (default logger=demo:\n"
        "                      a few sets recorded in the days before)\n"
        "    interval=S        the logger's recording interval, 1 to 60 seconds (default 2)\n"
        "    fail-at-block=K   in a memory download, the reply to the K-th next-block command\n"
        "                      never comes (K counted from 1)\n"
        "    bad-first-block   the first block of a memory download lacks its 4 and 5\n"
        "    fail-write=C      writing a command with the code letter C fails, for example\n"
        "                      fail-write=p (next block) or fail-write=q (end of transfer)\n"
        "    bad-echo          the erase and the memory writes are answered without echoing\n"
        "                      their command, and not carried out\n"
        "    bad-clock=K       every K-th live reading carries a meter clock that does not\n"
        "                      decode (0x1A in its minutes)\n"
        "    fail-step=N       the N-th step fails: an open, time-out setting or write returns\n"
        "                      an error, a read gets no reply. A step is one open, time-out\n"
        "                      setting, command or data write, or read, counted from 1 from\n"
        "                      the start\n"
        "    bad-reply=N       when the N-th step is a read, its reply arrives damaged (bytes\n"
        "                      0, 1 and 31 changed: no echo of the command, no block frame)\n"
        "    unplug-at=N       the meter is unplugged at the N-th step: it and everything after\n"
        "                      it fails\n"
        "  Example: --simulate=fail-random=0.3,seed=7\n"
        "  In a memory download the meter answers each next-block command with the next 32\n"
        "  bytes of its 128 KiB memory, and past the memory's end with blocks of zeros.\n"
        "  The logger set-up commands work too: the clock can be set, the recording interval\n"
        "  written (taken at the next REC), the information read, the memory erased, and the\n"
        "  bytes of a 1 KiB settings memory read and written (calibration at 0x12..0x14).\n"
        "  The live reading is answered as often as it is asked for (an LEQ measurement asks\n"
        "  every 40 ms): the level follows the room's sound and the clock's seconds advance\n"
        "  with time.\n");
}

} // namespace kor57
