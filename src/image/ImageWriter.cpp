#include "image/ImageWriter.h"

#include <algorithm>

#include <string>

#include "image/ImageFault.h"
#include "image/ImageFileIo.h"
#include "image/LittleEndian.h"
#include "platform/Units.h"

namespace drivecopy {

namespace {

// The index goes out in pieces of this many entries (64 KiB), so that an
// index of any size needs no second copy of itself.
constexpr std::size_t kIndexPieceEntries = 8192;

// Writes the header with its final fields 0: until Finish the file reads as
// an image without blocks, so a file whose writing broke off is never taken
// for one holding data it lacks.
Outcome<void> WriteUnfinishedHeader(DeviceHandle& file, ImageHeader& header) {
  header.Magic = ImageMagic;
  header.HeaderSize = ImageHeaderSize;
  header.SectorsStored = 0;
  header.IndexOffset = 0;
  header.IndexSize = 0;
  if (auto moved = SeekTo(file, 0); !moved) return moved;
  return WriteWhole(file, SerializeHeader(header), Detail(&DetailTexts::strSWhatImageHeader));
}

}  // namespace

ImageWriter::ImageWriter(DeviceHandle& file, ImageFormat format, ImageHeader header, bool virtualMode)
    : file_(&file), format_(format), header_(std::move(header)), virtual_(virtualMode) {}

Outcome<void> ImageWriter::Failed(Failure error) {
  failed_ = true;
  return error;
}

Outcome<ImageWriter> ImageWriter::Start(DeviceHandle& file, ImageFormat format, ImageHeader header,
                                        bool virtualMode) {
  if (format == ImageFormat::Raw) return ImageWriter(file, format, std::move(header), virtualMode);

  if (header.PartitionCount < 0 ||
      static_cast<std::size_t>(header.PartitionCount) > header.PartitionStarts.size()) {
    return Failure::Because("Cannot write the image header: it announces " +
                            std::to_string(header.PartitionCount) + " partition starts but holds " +
                            std::to_string(header.PartitionStarts.size()));
  }
  ImageWriter writer(file, format, std::move(header), virtualMode);
  if (auto written = WriteUnfinishedHeader(file, writer.header_); !written) return written.error();

  std::vector<std::byte> list(8 * static_cast<std::size_t>(writer.header_.PartitionCount));
  for (std::size_t i = 0; i < list.size() / 8; ++i) {
    StoreLittleEndian<std::int64_t>(list.data() + 8 * i, writer.header_.PartitionStarts[i]);
  }
  if (auto written = WriteWhole(file, list, Detail(&DetailTexts::strSWhatPartitionList)); !written)
    return written.error();

  writer.fileOffset_ = static_cast<std::int64_t>(ImageHeaderSize + list.size());
  writer.blockOffset_ = writer.fileOffset_;
  writer.index_.push_back(writer.blockOffset_);
  return writer;
}

Outcome<ImageWriter> ImageWriter::Continue(DeviceHandle& file, ImageHeader header,
                                           std::vector<std::int64_t> blockOffsets, std::int64_t sectorsKept) {
  if (blockOffsets.empty() || sectorsKept < 0)
    return Failure::Because("Cannot continue the image file: no place to go on from");
  ImageWriter writer(file, ImageFormat::Headed, std::move(header), false);
  if (auto written = WriteUnfinishedHeader(file, writer.header_); !written) return written.error();
  const std::int64_t end = blockOffsets.back();
  if (auto cut = file.Truncate(end); !cut) {
    return FileOperationFailed(&DetailTexts::strSCannotWrite, {Detail(&DetailTexts::strSWhatImageFile)},
                               cut.error());
  }
  if (auto moved = SeekTo(file, end); !moved) return moved.error();
  writer.fileOffset_ = end;
  writer.blockOffset_ = end;
  writer.blocksHanded_ = 0;
  writer.sectorsKept_ = sectorsKept;
  writer.index_ = std::move(blockOffsets);
  return writer;
}

constexpr std::size_t kWritePieceBytes = std::size_t{256} << 10;

Outcome<void> ImageWriter::WriteBatch(const BlockBatch& batch) {
  if (failed_ || finished_)
    return Failure::Because("Cannot write the image file: it is already closed or failed");
  if (batch.Format() != format_)
    return Failure::Because("Cannot write the image file: blocks of the other format");
  if (batch.Empty()) return {};
  if (!virtual_) {
    // The batch goes out in pieces: on Linux one 32 MB write into the page
    // cache takes several times as long as the same bytes in 256 KiB writes.
    // A hole is passed over by moving the position past it.
    const std::span<const std::byte> bytes = batch.Bytes();
    auto writeBytes = [&](std::size_t from, std::size_t to) -> Outcome<void> {
      for (std::size_t done = from; done < to; done += kWritePieceBytes) {
        const auto piece = bytes.subspan(done, std::min(kWritePieceBytes, to - done));
        if (auto written = WriteWhole(*file_, piece); !written) return Failed(written.error());
        fileOffset_ += static_cast<std::int64_t>(piece.size());
        endsInHole_ = false;
      }
      return {};
    };
    std::size_t written = 0;
    for (const BlockBatch::Hole& hole : batch.Holes()) {
      if (auto done = writeBytes(written, hole.Before); !done) return done;
      written = hole.Before;
      fileOffset_ += hole.Bytes;
      if (auto moved = SeekTo(*file_, fileOffset_); !moved) return Failed(moved.error());
      endsInHole_ = true;
    }
    if (auto done = writeBytes(written, bytes.size()); !done) return done;
  }
  if (format_ == ImageFormat::Headed) {
    for (const std::int64_t size : batch.BlockSizes()) {
      blockOffset_ += size;
      index_.push_back(blockOffset_);
    }
  }
  blockBytesHanded_ += static_cast<std::int64_t>(batch.ByteSize());
  sectorsHanded_ += batch.Sectors();
  blocksHanded_ += static_cast<std::int64_t>(batch.BlockSizes().size());
  return {};
}

Outcome<void> ImageWriter::Finish() {
  if (failed_ || finished_)
    return Failure::Because("Cannot finish the image file: it is already closed or failed");
  if (format_ == ImageFormat::Headed) {
    header_.SectorsStored = virtual_ ? 0 : sectorsKept_ + sectorsHanded_;
    header_.IndexOffset = fileOffset_;
    header_.IndexSize = static_cast<std::int64_t>(8 * index_.size());
    std::vector<std::byte> piece;
    for (std::size_t first = 0; first < index_.size(); first += kIndexPieceEntries) {
      const std::size_t count = std::min(kIndexPieceEntries, index_.size() - first);
      piece.resize(8 * count);
      for (std::size_t i = 0; i < count; ++i)
        StoreLittleEndian<std::int64_t>(piece.data() + 8 * i, index_[first + i]);
      if (auto written = WriteWhole(*file_, piece, Detail(&DetailTexts::strSWhatImageBlockIndex)); !written) {
        return Failed(written.error());
      }
    }
    fileOffset_ += header_.IndexSize;
    if (auto moved = SeekTo(*file_, 0); !moved) return Failed(moved.error());
    if (auto written =
            WriteWhole(*file_, SerializeHeader(header_), Detail(&DetailTexts::strSWhatFinalImageHeader));
        !written) {
      return Failed(written.error());
    }
  }
  if (endsInHole_) {
    // A file gets its length from what is written: the hole at the end ends
    // in one written zero sector.
    const std::vector<std::byte> lastSector(static_cast<std::size_t>(BytesPerSector));
    if (auto moved = SeekTo(*file_, fileOffset_ - BytesPerSector); !moved) return Failed(moved.error());
    if (auto written = WriteWhole(*file_, lastSector); !written) return Failed(written.error());
    endsInHole_ = false;
  }
  if (auto flushed = file_->Flush(); !flushed) {
    return Failed(FileOperationFailed(&DetailTexts::strSCannotFlushImage, {}, flushed.error()));
  }
  finished_ = true;
  return {};
}

}  // namespace drivecopy
