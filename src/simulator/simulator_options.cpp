#include "simulator/simulator_options.h"

#include <QStringList>

namespace kor57 {

namespace {

bool fail(QString* error, const QString& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// The clock fault of the live replies: bad-clock=K.
bool applyClockFaultOption(SimulatorOptions& options, const QString& value, QString* error) {
    bool ok = false;
    const int k = value.toInt(&ok);
    if (!ok || k < 1) {
        return fail(error, QStringLiteral("simulator option 'bad-clock' needs a whole number of "
                                          "1 or more, for example bad-clock=10"));
    }
    options.badClockEvery = k;
    return true;
}

// A step fault: fail-step=N, bad-reply=N or unplug-at=N.
bool applyStepFaultOption(qint64& step, const QString& name, const QString& value, QString* error) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < 1) {
        return fail(error, QStringLiteral("simulator option '%1' needs a step number of 1 or "
                                          "more, for example %1=12")
                               .arg(name));
    }
    step = n;
    return true;
}

bool applyOption(SimulatorOptions& options, const QString& option, QString* error) {
    const qsizetype equals = option.indexOf(u'=');
    const QString name = equals < 0 ? option : option.left(equals);
    const QString value = equals < 0 ? QString() : option.mid(equals + 1);
    const bool hasValue = equals >= 0;
    const auto noValue = [&](bool& flag) {
        if (hasValue) {
            return fail(error, QStringLiteral("simulator option '%1' takes no value").arg(name));
        }
        flag = true;
        return true;
    };

    if (name == u"unplugged") {
        return noValue(options.unplugged);
    }
    if (name == u"corrupt-framing") {
        return noValue(options.corruptFraming);
    }
    if (name == u"memory-full") {
        return noValue(options.memoryFull);
    }
    if (name == u"bad-first-block") {
        return noValue(options.badFirstBlock);
    }
    if (name == u"bad-echo") {
        return noValue(options.badEcho);
    }
    if (name == u"logger") {
        if (value == u"demo" || value == u"empty") {
            options.demoSets = value == u"demo";
            return true;
        }
        return fail(error, QStringLiteral("simulator option 'logger' is logger=demo or "
                                          "logger=empty"));
    }
    if (name == u"interval") {
        bool ok = false;
        const int seconds = value.toInt(&ok);
        if (!ok || seconds < 1 || seconds > 60) {
            return fail(error, QStringLiteral("simulator option 'interval' needs seconds from 1 "
                                              "to 60, for example interval=5"));
        }
        options.recordingInterval = static_cast<quint8>(seconds);
        return true;
    }
    if (name == u"fail-at-block") {
        bool ok = false;
        const int k = value.toInt(&ok);
        if (!ok || k < 1) {
            return fail(error, QStringLiteral("simulator option 'fail-at-block' needs a whole "
                                              "number of 1 or more, for example "
                                              "fail-at-block=3"));
        }
        options.failAtBlock = k;
        return true;
    }
    if (name == u"fail-write") {
        if (value.size() != 1 || !isPrintableAscii(value)) {
            return fail(error, QStringLiteral("simulator option 'fail-write' needs one command "
                                              "letter, for example fail-write=p"));
        }
        options.failWriteCode = value.at(0).unicode();
        return true;
    }
    if (name == u"model") {
        if (value.size() != 3 || !isPrintableAscii(value)) {
            return fail(error, QStringLiteral("simulator option 'model' needs three letters, "
                                              "for example model=XYZ"));
        }
        options.modelCode = value.toLatin1();
        return true;
    }
    if (name == u"serial") {
        if (value.isEmpty() || value.size() > 63 || !isPrintableAscii(value)) {
            return fail(error, QStringLiteral("simulator option 'serial' needs 1 to 63 "
                                              "printable ASCII characters"));
        }
        options.serialNumber = value.toLatin1();
        return true;
    }
    if (name == u"bad-clock") {
        return applyClockFaultOption(options, value, error);
    }
    if (name == u"fail-step") {
        return applyStepFaultOption(options.stepFaults.fail, name, value, error);
    }
    if (name == u"bad-reply") {
        return applyStepFaultOption(options.stepFaults.badReply, name, value, error);
    }
    if (name == u"unplug-at") {
        return applyStepFaultOption(options.stepFaults.unplug, name, value, error);
    }
    if (name == u"fail-every") {
        bool ok = false;
        const int k = value.toInt(&ok);
        if (!ok || k < 1) {
            return fail(error, QStringLiteral("simulator option 'fail-every' needs a whole "
                                              "number of 1 or more, for example fail-every=5"));
        }
        options.failEvery = k;
        return true;
    }
    if (name == u"fail-random") {
        bool ok = false;
        const double p = value.toDouble(&ok);
        if (!ok || !(p >= 0.0 && p <= 1.0)) {
            return fail(error, QStringLiteral("simulator option 'fail-random' needs a "
                                              "probability from 0 to 1, for example "
                                              "fail-random=0.2"));
        }
        options.failProbability = p;
        return true;
    }
    if (name == u"seed") {
        bool ok = false;
        const uint seed = value.toUInt(&ok);
        if (!ok) {
            return fail(error, QStringLiteral("simulator option 'seed' needs a whole number "
                                              "from 0 to 4294967295"));
        }
        options.seed = seed;
        return true;
    }
    return fail(error, QStringLiteral("unknown simulator option '%1'").arg(option));
}

} // namespace

std::optional<SimulatorOptions> parseSimulatorOptions(const QString& text, QString* error) {
    SimulatorOptions options;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return options;
    }
    for (const QString& part : trimmed.split(u',')) {
        const QString option = part.trimmed();
        if (option.isEmpty()) {
            fail(error, QStringLiteral("empty simulator option in '%1'").arg(text));
            return std::nullopt;
        }
        if (!applyOption(options, option, error)) {
            return std::nullopt;
        }
    }
    return options;
}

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
