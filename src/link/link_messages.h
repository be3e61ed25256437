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

} // namespace kor57
