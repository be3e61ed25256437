#include "link/link_messages.h"

namespace kor57 {

QString noResponseMessage(int code) {
    return QString::fromLatin1(MsgNoResponsePrefix) + QString::number(code);
}

QString errorCodeMessage(int code) {
    return QString::fromLatin1(MsgErrorCodePrefix) + QString::number(code);
}

} // namespace kor57
