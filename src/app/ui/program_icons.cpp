#include "app/ui/program_icons.h"

#include <QString>

// The pictures are compiled into the windows' library, which is static: the program has to ask
// for them once, or the linker leaves them out.
static void initProgramIcons() {
    Q_INIT_RESOURCE(kor57);
}

namespace kor57 {

QIcon ProgramIcon(const char* file, const char* themeName) {
    static const bool loaded = [] {
        initProgramIcons();
        return true;
    }();
    (void)loaded;
    QIcon own(QStringLiteral(":/icons/") + QLatin1String(file));
    return themeName != nullptr ? QIcon::fromTheme(QLatin1String(themeName), own) : own;
}

} // namespace kor57
