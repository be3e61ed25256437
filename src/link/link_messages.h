#pragma once

#include <QString>

namespace kor57 {

// The texts shown for failed meter operations. Which code shows which text is up to each
// operation; the texts themselves are fixed.
inline constexpr char MsgFailOpenDevice[] = "fail to open device";
inline constexpr char MsgFailSetTimeout[] = "fail to set timeout";
inline constexpr char MsgFailWriteCommand[] = "fail to write command to device";
inline constexpr char MsgNoResponsePrefix[] = "no response from device, error code=";
inline constexpr char MsgErrorCodePrefix[] = "Error Code=";
inline constexpr char MsgConnectFail[] = "Connect fail";

// "no response from device, error code=" followed by the code in decimal.
QString noResponseMessage(int code);
// "Error Code=" followed by the code in decimal.
QString errorCodeMessage(int code);

// What went wrong behind a meter operation's status code, in words for the person at the meter:
// the step that failed and what usually causes it (no meter plugged in, or no permission to
// open it; a meter that stopped answering; an answer that was not the expected one). One
// sentence or two, without the code. Empty for 0 and for codes that are no exchange's.
QString StatusExplanation(int status);

// Said once per start when no meter has answered: how to try the program without one, and what
// a meter on Linux needs.
QString NoMeterHint();

// When no meter answers at all: what to check, the permission on Linux included.
QString NoMeterAnsweredExplanation();

// The message followed by the explanation of the status, as one text; the message alone when
// there is nothing to explain.
QString WithStatusExplanation(const QString& message, int status);

} // namespace kor57
