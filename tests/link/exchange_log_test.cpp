/*
 * Checks that each exchange with the meter writes one diagnostic line with its command bytes,
 * status and time, and only under filter rules that switch on the link category. LogCapture sets
 * the rules and routes every Qt message into a shared list for its lifetime. Each case then runs a
 * probe and an information exchange on a scripted device and inspects that list.
 */
#include "link/command_exchange.h"
#include "platform/logging.h"
#include "support/scripted_meter_device.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedMeterDevice;

// Collects what the diagnostic log writes while it lives, and puts the rules back after.
class LogCapture {
public:
    explicit LogCapture(const QString& rules) {
        QLoggingCategory::setFilterRules(rules);
        // Cleared before the handler goes in, so lines left over from an earlier case cannot count
        // towards this one.
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The list is a function-local static because a Qt message handler is a plain function pointer
    // with no object to write into.
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // The message type is dropped; each line is the category name, a space, then the text,
        // which is what the startsWith checks below rely on.
        lines() << QString::fromLatin1(context.category) + u' ' + message;
    }
    QtMessageHandler previous_ = nullptr;
};

TEST(ExchangeLog, EveryExchangeIsLoggedWithItsCommandAndStatusOnlyWhenAsked) {
    struct Case {
        const char* name;
        QString rules;
        bool logged;
    };
    // Empty rules and rules for an unrelated category must both log nothing; the verbose rules and
    // the link category alone must both log the two exchanges.
    const Case cases[] = {
        {"by default", QString(), false},
        {"--verbose", QString::fromLatin1(VerboseLogRules), true},
        {"the link category alone", QStringLiteral("kor57.link.debug=true"), true},
        {"another category", QStringLiteral("kor57.session.debug=true"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogCapture log(c.rules);
        ScriptedMeterDevice device;
        // One reply of 32 zero bytes is queued for the probe to read.
        device.queueReply(std::vector<quint8>(32, 0x00));
        CommandPacket packet;
        ReplyBuffer reply;
        EXPECT_TRUE(ProbeMeter(device, packet, reply));
        device.scriptResults("open", {1});
        QByteArray serial;
        // The information exchange is expected to end with this status, so the second log line
        // must carry its number.
        EXPECT_EQ(MeterInformationExchange(device, reply, serial), StatusCode::Information.open);

        const QStringList& lines = LogCapture::lines();
        if (!c.logged) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
            continue;
        }
        // Exactly two lines, one per exchange; any extra line from another category would fail
        // here.
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(u"kor57.link probe: command 02 4b"))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(u"status ok")) << lines[0].toStdString();
        // " ms)" shows that the line ends with the elapsed time.
        EXPECT_TRUE(lines[0].contains(u" ms)")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(u"kor57.link information: command 02"))
            << lines[1].toStdString();
        EXPECT_TRUE(
            lines[1].contains(QStringLiteral("status %1").arg(StatusCode::Information.open)))
            << lines[1].toStdString();
    }
}

} // namespace
} // namespace kor57
