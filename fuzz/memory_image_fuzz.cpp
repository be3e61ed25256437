// libFuzzer target: any bytes as a memory image, with any last address. The parse must never
// read outside the image, and whatever it stores must hold together: every per-set array as
// long as the others, the sets' samples back to back, every level 0 or within 20..140 dB; the
// list's rows and the data logger's graph of the first and last set must come out of it.
//
// The first four bytes choose the last address, big-endian: with a first byte of 0 they are
// the 24-bit address a download takes from the meter's first reply, which need not match the
// image's header; otherwise the image is a collection file and its header gives the address.
#include "graph/graph_statistics.h"
#include "link/memory_image_layout.h"
#include "logger/data_set_chart.h"
#include "logger/data_set_list_model.h"
#include "logger/image_files.h"
#include "logger/memory_image.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    kor57::MemoryImage image;
    image.bytes = QByteArray(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    image.LastAddress = data[0] == 0 ? qint64(data[1]) << 16 | qint64(data[2]) << 8 | data[3]
                                     : kor57::LastAddressIn(image.bytes);

    kor57::ManualClock clock;
    kor57::DataSetStore store;
    const int result = kor57::ParseMemoryImage(image, clock, store);
    if (!kor57::StoreReplacedBy(result)) {
        if (!store.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const std::size_t n = store.SetStart.size();
    if (store.SetInterval.size() != n || store.SetCount.size() != n || store.SetFlags.size() != n ||
        store.SetImageStart.size() != n || store.SetImageEnd.size() != n ||
        store.SetMaxIndex.size() != n || store.SetMinIndex.size() != n ||
        store.SetAverage.size() != n) {
        __builtin_trap();
    }
    const qint64 samples = std::accumulate(store.SetCount.begin(), store.SetCount.end(), qint64(0));
    if (qint64(store.SampleValue.size()) != samples || qint64(store.SampleTime.size()) != samples) {
        __builtin_trap();
    }
    for (float v : store.SampleValue) {
        if (v != 0.0f && (v < 20.0f || v > 140.0f)) {
            __builtin_trap();
        }
    }
    for (int k = 0; k < store.size(); ++k) {
        if (store.SetInterval[k] < 0 || store.SetInterval[k] > 60 ||
            (store.SetCount[k] > 0 && (store.SetMaxIndex[k] >= store.SetCount[k] ||
                                       store.SetMinIndex[k] >= store.SetCount[k]))) {
            __builtin_trap();
        }
        // The list's texts of the first sets (all of them would only slow the fuzzer down).
        if (k < 8 && kor57::DataSetRowTexts(store, k).size() != kor57::DataSetColumnCount) {
            __builtin_trap();
        }
    }
    if (kor57::ImageFileBytes(image).size() > kor57::image::MaxImageFileSize) {
        __builtin_trap();
    }
    // The data logger window shows the first set after a load, and any other on a click.
    for (const int k : {0, store.size() - 1}) {
        kor57::ChartModel chart;
        const std::optional<kor57::DataSetDisplay> display =
            kor57::ShowDataSetInChart(store, k, chart);
        if (!display || chart.points() != store.SetCount[std::size_t(k)] ||
            kor57::BuildStatisticExport(kor57::DataSetStatisticFields(chart, *display)).isEmpty()) {
            __builtin_trap();
        }
    }
    return 0;
}
