/*
 * Drives the unattended polling loop. Each pass runs one supervision tick against the device,
 * turns a decoded panel into a reading, and hands readings, completed interval summaries and
 * events to the sinks in the order the sinks were given. A gap opens when the meter is lost or a
 * probe finds nothing, and it closes on the next reading, which reports the gap through the gap
 * handler. Every time comes from now(), so its tick hint stays current. When run ends, the open
 * event, interval and gap are closed in that order before a last idle.
 */
#include "station/station.h"

#include "live/connection_supervisor.h"
#include "live/live_decoder.h"
#include "station/station_time.h"

#include <algorithm>
#include <cmath>

namespace kor57::station {

namespace {

// The longest the station sleeps before it asks whether to go on.
constexpr int StopCheckMs = 200;

} // namespace

StationReading Station::readingOf(const PanelState& panel, double time) {
    StationReading reading;
    reading.time = time;
    // levelTenths counts tenths of a dB, so 653 becomes 65.3.
    reading.level = panel.levelTenths / 10.0;
    reading.weighting = panel.showdBC ? QStringLiteral("C") : QStringLiteral("A");
    reading.response = panel.showSLOW ? QStringLiteral("SLOW") : QStringLiteral("FAST");
    // The range changes seldom: its text is made again only when it does.
    if (range_.isNull() || panel.rangeLow != rangeLow_ || panel.rangeHigh != rangeHigh_) {
        rangeLow_ = panel.rangeLow;
        rangeHigh_ = panel.rangeHigh;
        // For example, a low of "30" and a high of "130" give "30-130".
        range_ = panel.rangeLow + '-' + panel.rangeHigh;
    }
    reading.range = range_;
    return reading;
}

// The aggregator and detector take the period in seconds: 500 ms becomes 0.5. The detector exists
// only when a threshold was given, and every use checks for it.
Station::Station(MeterDevice& device, Clock& clock, StationOptions options,
                 std::vector<StationSink*> sinks, GapHandler onGap)
    : device_(device), clock_(clock), options_(options), sinks_(std::move(sinks)),
      onGap_(std::move(onGap)), aggregator_(options.intervalSeconds, options.periodMs / 1000.0) {
    if (options_.thresholdDb) {
        detector_.emplace(*options_.thresholdDb, options_.minEventSeconds,
                          options_.periodMs / 1000.0);
    }
}

double Station::now() {
    // The clock gives local time; the tick count since the last reading of it tells which of
    // two equal readings (the hour the clocks go back) is meant.
    const qint64 tick = clock_.tickMs();
    std::optional<double> hint;
    if (lastUnix_) {
        // The expected time is the last result plus the elapsed ticks: 1000.0 and 1500 ms later
        // give a hint of 1001.5.
        hint = *lastUnix_ + static_cast<double>(tick - lastUnixTick_) / 1000.0;
    }
    // To the millisecond, as the clock resolves it: a date-time counted in days holds a reading
    // taken on the second a fraction of a microsecond off it, on either side.
    const double unix = std::round(UnixFromLocal(clock_.now(), hint) * 1000.0) / 1000.0;
    lastUnix_ = unix;
    lastUnixTick_ = tick;
    return unix;
}

void Station::emitInterval(const std::optional<IntervalSummary>& summary) {
    if (summary) {
        for (StationSink* sink : sinks_) {
            sink->interval(*summary);
        }
    }
}

void Station::emitEvent(const std::optional<NoiseEvent>& event) {
    if (event) {
        for (StationSink* sink : sinks_) {
            sink->event(*event);
        }
    }
}

// Opening a gap again while one is open does nothing, so the first loss decides its start. The
// start is the last reading's time, which makes the gap cover the silence before the loss was
// noticed. If no reading has come yet, the start is the given time. Any open event is cut off and
// emitted, and the next reading is flagged to the aggregator as following a break.
void Station::beginGap(double at) {
    if (gapStart_) {
        return;
    }
    gapStart_ = lastReadingTime_.value_or(at);
    aggregator_.markGap();
    if (detector_) {
        emitEvent(detector_->interrupt());
    }
    afterBreak_ = true;
}

void Station::endGap(double at) {
    if (!gapStart_) {
        return;
    }
    // A gap is reported only when it has a positive length. It is cleared either way.
    if (onGap_ && at > *gapStart_) {
        onGap_(StationGap{*gapStart_, at, MeterLostReason});
    }
    gapStart_.reset();
}

void Station::handleReading(const StationReading& reading) {
    // The gap is closed first, so it ends exactly at this reading's time. Sinks then get the
    // reading before any summary or event the reading completes.
    endGap(reading.time);
    ++readings_;
    lastReadingTime_ = reading.time;
    for (StationSink* sink : sinks_) {
        sink->reading(reading);
    }
    emitInterval(aggregator_.add(reading, afterBreak_));
    afterBreak_ = false;
    if (detector_) {
        emitEvent(detector_->add(reading));
    }
}

void Station::run(std::optional<double> lastRecorded, const std::function<bool()>& keepGoing) {
    SupervisionState supervision;
    LinkState link;
    PanelState panel = StartUpPanelState();
    panel.LastClockSecond = 0xFF;
    const qint64 startTick = clock_.tickMs();
    const double startTime = now();
    // The time since the earlier run's last record counts as a gap only if it lies strictly before
    // this start.
    if (lastRecorded && *lastRecorded < startTime && onGap_) {
        onGap_(StationGap{*lastRecorded, startTime, StationStoppedReason});
    }
    qint64 nextTick = startTick;
    const auto durationOver = [&] {
        return options_.durationSeconds && static_cast<double>(clock_.tickMs() - startTick) >=
                                               *options_.durationSeconds * 1000.0;
    };

    while (keepGoing() && !durationOver()) {
        // This is taken before the tick. With it, Nothing can tell a failed poll of a connected
        // meter from a probe that found none.
        const bool wasConnected = supervision.MeterConnected;
        const TickEvent event = MainTimerTick(supervision, link, device_);
        const double time = now();
        switch (event) {
        case TickEvent::Connected:
            for (StationSink* sink : sinks_) {
                sink->connection(true);
            }
            break;
        case TickEvent::Disconnected:
            for (StationSink* sink : sinks_) {
                // Each sink hears of the failed poll before the lost connection.
                sink->failedPoll();
                sink->connection(false);
            }
            beginGap(time);
            break;
        case TickEvent::ReplyReady:
            // The decoder gets the previous panel so that it can build on the state already
            // decoded.
            panel = DecodeLiveReply(std::span<const quint8, 32>(link.MainReplyBuffer.bytes), panel);
            handleReading(readingOf(panel, time));
            break;
        case TickEvent::ReplyIgnored:
            for (StationSink* sink : sinks_) {
                sink->failedPoll();
            }
            break;
        case TickEvent::Nothing:
            if (wasConnected) {
                for (StationSink* sink : sinks_) {
                    sink->failedPoll();
                }
            } else {
                // A probe found no meter: no readings from here on until one answers.
                beginGap(time);
            }
            break;
        }
        for (StationSink* sink : sinks_) {
            sink->idle();
        }

        // Polls run on a fixed schedule from the start tick, not a fixed pause after each pass, so
        // the time a pass takes does not stretch the period.
        nextTick += options_.periodMs;
        for (;;) {
            const qint64 wait = nextTick - clock_.tickMs();
            if (wait <= 0) {
                // If the pass is at most one period late, the next pass starts at once and the
                // schedule holds. If it is later, the schedule restarts from now. With 500 ms, a
                // wait of -300 keeps the schedule, and -700 resets it.
                if (wait < -options_.periodMs) {
                    nextTick = clock_.tickMs(); // fell behind: no burst of polls to catch up
                }
                break;
            }
            if (!keepGoing()) {
                break;
            }
            // Sleeps are capped at StopCheckMs, so keepGoing and the duration are checked at least
            // that often.
            clock_.sleepMs(static_cast<int>(std::min<qint64>(wait, StopCheckMs)));
            if (durationOver()) {
                break;
            }
        }
    }

    const double stopTime = now();
    if (detector_) {
        emitEvent(detector_->interrupt());
    }
    emitInterval(aggregator_.finish());
    endGap(stopTime);
    for (StationSink* sink : sinks_) {
        sink->idle();
    }
}

} // namespace kor57::station
