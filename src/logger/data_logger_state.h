#pragma once

#include "logger/data_set_store.h"

#include <QByteArray>
#include <optional>

namespace kor57 {

// What the data logger keeps between commands, owned by the session: the data sets of the last
// image, and whether the temporary image file still holds that image.
struct DataLoggerState {
    DataSetStore DataSets;
    // True while the temporary image file holds the image the data sets were parsed from, so
    // that a collection file saved from it holds what the list shows. A parse that replaced the
    // data sets without the file being written leaves it false.
    bool TempImageCurrent = false;
    // The SHA-256 of the bytes written to the temporary image file, to notice a file that was
    // changed behind the program's back (another instance sharing the folder).
    QByteArray TempImageDigest;

    // The last download from the meter since the program started: how many data sets it held
    // (nothing before the first), whether the data sets are still those of that download (no
    // collection file opened since), and whether it was saved as a collection file.
    std::optional<int> LastDownloadSets;
    bool HoldsDownload = false;
    bool LastDownloadSaved = false;
};

} // namespace kor57
