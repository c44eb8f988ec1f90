#pragma once
// Hand-built AVI files for the AVI reader tests: a small RIFF assembler that lays out stream
// headers, data chunks and any of the index forms (absolute or 'movi'-relative idx1, OpenDML super
// index with 'ix##' chunks, an index of chunks inside 'strl'), so that a test can state exactly the
// bytes it feeds the reader and then damage them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace avitest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put64(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutFourCC(Bytes& b, const std::string& id) {
    if (id.size() != 4)
        throw std::invalid_argument("fourcc " + id);
    b.insert(b.end(), id.begin(), id.end());
}
inline void Append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline void Patch32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
// Position of the n-th (from 0) occurrence of a four-character code; throws when there is none.
inline std::size_t Find(const Bytes& b, const std::string& id, int n = 0) {
    for (std::size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, id.data(), 4) == 0 && n-- == 0)
            return i;
    throw std::out_of_range("no " + id);
}

// A chunk with its header, followed by a pad byte when its size is odd.
inline Bytes Chunk(const std::string& id, const Bytes& data) {
    Bytes b;
    PutFourCC(b, id);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    Append(b, data);
    if (data.size() % 2 != 0)
        b.push_back(0);
    return b;
}
inline Bytes List(const std::string& type, const std::vector<Bytes>& children,
                  const std::string& id = "LIST") {
    Bytes data;
    PutFourCC(data, type);
    for (const Bytes& child : children)
        Append(data, child);
    Bytes b;
    PutFourCC(b, id);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    Append(b, data);
    return b;
}

// AVISTREAMHEADER without its chunk header (56 bytes).
inline Bytes StreamHeader(const std::string& type, const std::string& handler, std::uint32_t scale,
                          std::uint32_t rate, std::uint32_t length, std::uint32_t sampleSize) {
    Bytes b;
    PutFourCC(b, type);
    if (handler.empty())
        Put32(b, 0);
    else
        PutFourCC(b, handler);
    Put32(b, 0);           // dwFlags
    Put32(b, 0);           // wPriority, wLanguage
    Put32(b, 0);           // dwInitialFrames
    Put32(b, scale);       // dwScale
    Put32(b, rate);        // dwRate
    Put32(b, 0);           // dwStart
    Put32(b, length);      // dwLength
    Put32(b, 0);           // dwSuggestedBufferSize
    Put32(b, 0xFFFFFFFFu); // dwQuality
    Put32(b, sampleSize);  // dwSampleSize
    Put64(b, 0);           // rcFrame
    return b;
}

inline std::uint32_t Code(const std::string& id) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

inline Bytes BitmapHeader(std::int32_t width, std::int32_t height, std::uint16_t bits,
                          std::uint32_t compression, std::uint32_t size = 40) {
    Bytes b;
    Put32(b, size);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, 0); // biSizeImage
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    return b;
}

// A 16-byte PCM wave format, or 18 bytes with cbSize (and cbSize extra bytes) when extra >= 0.
inline Bytes WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                        std::uint16_t blockAlign, int extra = -1) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    if (extra >= 0) {
        Put16(b, static_cast<std::uint32_t>(extra));
        b.resize(b.size() + static_cast<std::size_t>(extra), 0);
    }
    return b;
}

struct AviStreamFixture {
    std::string type = "vids"; // "vids", "auds", "iavs", or anything else for a stream to skip
    std::string handler;
    std::uint32_t scale = 1;
    std::uint32_t rate = 25;
    std::uint32_t sampleSize = 0;
    Bytes format; // 'strf'; no 'strf' chunk when empty
};

struct DataChunk {
    int stream = 0;
    std::string suffix = "dc"; // "dc", "db", "wb", ...
    Bytes data;
    bool key = true;
};

enum class IndexKind {
    Idx1Absolute, // idx1 offsets are file positions of the chunk headers
    Idx1Relative, // idx1 offsets count from the 'movi' fourcc
    OpenDML,      // an 'indx' super index per stream, 'ix##' chunks at the end of 'movi'
    ChunksInStrl, // an 'indx' of index type 1 inside each 'strl'
    None,
};

struct AviLayout {
    Bytes bytes;
    std::vector<std::size_t> chunkData; // file position of each DataChunk's data
    std::size_t movi = 0;               // file position of the 'movi' LIST header
};

inline std::string StreamDigits(int stream) {
    return std::string{static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10)};
}

// Lays the file out; standardIndexes splits each stream's chunks over that many 'ix##' chunks.
inline AviLayout BuildAvi(const std::vector<AviStreamFixture>& streams, const std::vector<DataChunk>& chunks,
                          IndexKind index = IndexKind::Idx1Absolute, int standardIndexes = 1) {
    // Which chunks go into which standard index of which stream.
    std::map<int, std::vector<std::size_t>> ofStream;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        ofStream[chunks[i].stream].push_back(i);
    const auto groups = [&](int stream) {
        std::vector<std::vector<std::size_t>> out(static_cast<std::size_t>(standardIndexes));
        const auto& list = ofStream[stream];
        for (std::size_t k = 0; k < list.size(); ++k)
            out[k * static_cast<std::size_t>(standardIndexes) / std::max<std::size_t>(list.size(), 1)]
                .push_back(list[k]);
        return out;
    };
    const auto durationOf = [&](int stream, const std::vector<std::size_t>& group) {
        const std::uint32_t s = streams[static_cast<std::size_t>(stream)].type == "auds"
                                    ? static_cast<std::uint32_t>(
                                          streams[static_cast<std::size_t>(stream)].format.size() >= 14
                                              ? streams[static_cast<std::size_t>(stream)].format[12] |
                                                    streams[static_cast<std::size_t>(stream)].format[13] << 8
                                              : 0)
                                    : streams[static_cast<std::size_t>(stream)].sampleSize;
        std::uint32_t d = 0;
        for (std::size_t i : group) {
            const std::size_t size = chunks[i].data.size();
            d += s == 0 || size <= s ? 1 : static_cast<std::uint32_t>((size + s - 1) / s);
        }
        return d;
    };

    AviLayout layout;
    std::vector<std::size_t> ixPositions; // filled by the first pass
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Bytes> strls;
        for (std::size_t s = 0; s < streams.size(); ++s) {
            const AviStreamFixture& spec = streams[s];
            std::vector<Bytes> parts{
                Chunk("strh", StreamHeader(spec.type, spec.handler, spec.scale, spec.rate,
                                           static_cast<std::uint32_t>(ofStream[static_cast<int>(s)].size()),
                                           spec.sampleSize))};
            if (!spec.format.empty())
                parts.push_back(Chunk("strf", spec.format));
            if (index == IndexKind::OpenDML) {
                Bytes indx;
                Put16(indx, 4);
                indx.push_back(0);
                indx.push_back(0); // index of indexes
                Put32(indx, static_cast<std::uint32_t>(standardIndexes));
                PutFourCC(indx, StreamDigits(static_cast<int>(s)) + "dc");
                Put32(indx, 0);
                Put32(indx, 0);
                Put32(indx, 0);
                const auto g = groups(static_cast<int>(s));
                for (int k = 0; k < standardIndexes; ++k) {
                    const std::size_t n = pass == 0 ? 0
                                                    : s * static_cast<std::size_t>(standardIndexes) +
                                                          static_cast<std::size_t>(k);
                    Put64(indx, pass == 0 ? 0 : ixPositions[n]);
                    Put32(indx, static_cast<std::uint32_t>(32 + 8 * g[static_cast<std::size_t>(k)].size()));
                    Put32(indx, durationOf(static_cast<int>(s), g[static_cast<std::size_t>(k)]));
                }
                parts.push_back(Chunk("indx", indx));
            } else if (index == IndexKind::ChunksInStrl) {
                const auto& list = ofStream[static_cast<int>(s)];
                Bytes indx;
                Put16(indx, 2);
                indx.push_back(0);
                indx.push_back(1); // index of chunks
                Put32(indx, static_cast<std::uint32_t>(list.size()));
                PutFourCC(indx, StreamDigits(static_cast<int>(s)) + "dc");
                Put64(indx, 0); // base: offsets are file positions
                Put32(indx, 0);
                for (std::size_t i : list) {
                    Put32(indx, pass == 0 ? 0 : static_cast<std::uint32_t>(layout.chunkData[i]));
                    Put32(indx, static_cast<std::uint32_t>(chunks[i].data.size()) |
                                    (chunks[i].key ? 0 : 0x80000000u));
                }
                parts.push_back(Chunk("indx", indx));
            }
            strls.push_back(List("strl", parts));
        }
        Bytes avih(56, 0);
        std::vector<Bytes> hdrl{Chunk("avih", avih)};
        hdrl.insert(hdrl.end(), strls.begin(), strls.end());
        const Bytes header = List("hdrl", hdrl);

        const std::size_t moviAt = 12 + header.size();
        std::vector<Bytes> movi;
        std::size_t pos = moviAt + 12;
        layout.chunkData.assign(chunks.size(), 0);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const DataChunk& c = chunks[i];
            movi.push_back(Chunk(StreamDigits(c.stream) + c.suffix, c.data));
            layout.chunkData[i] = pos + 8;
            pos += movi.back().size();
        }
        if (index == IndexKind::OpenDML) {
            ixPositions.clear();
            for (std::size_t s = 0; s < streams.size(); ++s) {
                const auto g = groups(static_cast<int>(s));
                for (int k = 0; k < standardIndexes; ++k) {
                    Bytes ix;
                    Put16(ix, 2);
                    ix.push_back(0);
                    ix.push_back(1);
                    Put32(ix, static_cast<std::uint32_t>(g[static_cast<std::size_t>(k)].size()));
                    PutFourCC(ix, StreamDigits(static_cast<int>(s)) + "dc");
                    Put64(ix, moviAt); // offsets count from the 'movi' LIST header
                    Put32(ix, 0);
                    for (std::size_t i : g[static_cast<std::size_t>(k)]) {
                        Put32(ix, static_cast<std::uint32_t>(layout.chunkData[i] - moviAt));
                        Put32(ix, static_cast<std::uint32_t>(chunks[i].data.size()) |
                                      (chunks[i].key ? 0 : 0x80000000u));
                    }
                    movi.push_back(Chunk("ix" + StreamDigits(static_cast<int>(s)), ix));
                    ixPositions.push_back(pos);
                    pos += movi.back().size();
                }
            }
        }
        const Bytes moviList = List("movi", movi);

        std::vector<Bytes> top{header, moviList};
        if (index == IndexKind::Idx1Absolute || index == IndexKind::Idx1Relative) {
            Bytes idx1;
            for (std::size_t i = 0; i < chunks.size(); ++i) {
                PutFourCC(idx1, StreamDigits(chunks[i].stream) + chunks[i].suffix);
                Put32(idx1, chunks[i].key ? 0x10 : 0);
                const std::size_t headerAt = layout.chunkData[i] - 8;
                Put32(idx1, static_cast<std::uint32_t>(
                                index == IndexKind::Idx1Absolute ? headerAt : headerAt - (moviAt + 8)));
                Put32(idx1, static_cast<std::uint32_t>(chunks[i].data.size()));
            }
            top.push_back(Chunk("idx1", idx1));
        }
        layout.bytes = List("AVI ", top, "RIFF");
        layout.movi = moviAt;
    }
    return layout;
}

} // namespace avitest
