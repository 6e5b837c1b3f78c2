// The DLSS installer's check of a downloaded span (zip header, raw inflate,
// SHA-256 against the digest) on a 31 MB span like the largest file's,
// beside the floor of the same inflate and SHA-256 done directly.
// The goal is at most 1.3 times the floor.

#include "core/sha256.hpp"
#include "host/dlss_release.hpp"
#include "support/zip_spans.hpp"

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace {

using namespace varnel;

struct Span {
    test::ZipSpan zip;
    host::dlss::ReleaseFile file;
};

const Span& largeSpan() {
    static const Span span = [] {
        Span made;
        // About 59 MB that deflate to a span of about 31 MB, as the largest file does.
        const auto content = test::fileLikeBytes(58956912, 4);
        made.zip = test::makeZipSpan("bin/x64/nvngx_dlss.dll", content);
        made.file = {"nvngx_dlss.dll",      "bin/x64/nvngx_dlss.dll", 0, made.zip.bytes.size(), made.zip.storedSize,
                     made.zip.unpackedSize, made.zip.digest};
        return made;
    }();
    return span;
}

void checkZipEntry(benchmark::State& state) {
    const Span& span = largeSpan();
    for (auto _ : state) {
        std::string error;
        auto bytes = host::dlss::checkZipEntry(span.zip.bytes, span.file, error);
        if (bytes.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["spanBytes"] = static_cast<double>(span.zip.bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * span.zip.bytes.size()));
}

void inflateAndSha256(benchmark::State& state) {
    const Span& span = largeSpan();
    const std::size_t header = 30 + span.file.entryPath.size();
    for (auto _ : state) {
        std::vector<std::uint8_t> out(span.file.unpackedSize);
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(span.zip.bytes.data() + header);
        stream.avail_in = static_cast<uInt>(span.zip.bytes.size() - header);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate");
        inflateEnd(&stream);
        core::Sha256 digest;
        digest.update(out.data(), out.size());
        benchmark::DoNotOptimize(digest.final());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * span.zip.bytes.size()));
}

BENCHMARK(inflateAndSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(checkZipEntry)->Unit(benchmark::kMillisecond);

} // namespace
