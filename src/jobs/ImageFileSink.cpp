#include "jobs/ImageFileSink.h"

#include <utility>

#include "image/BlockRule.h"
#include "platform/Units.h"
#include "text/FillPlaceholders.h"

namespace drivecopy {

namespace {

// A batch reserves its memory once: it is handed over when it passes the
// threshold by at most one stored block (a compressed block may come out a
// little larger than its 64 KiB).
Outcome<BlockBatch> MakeBatch(ImageFormat format, CompressionLevel level) {
  auto batch = format == ImageFormat::Raw ? Outcome<BlockBatch>(BlockBatch::ForRawImage())
                                          : BlockBatch::ForHeadedImage(level);
  if (batch) batch->Reserve(static_cast<std::size_t>(ImageFileSink::FlushThreshold + 2 * BlockBytes));
  return batch;
}

// The zlib stream of one block of zeros at `level`: the length field a batch
// puts before it is cut off.
Outcome<std::vector<std::byte>> ZeroBlockStream(CompressionLevel level) {
  auto batch = BlockBatch::ForHeadedImage(level);
  if (!batch) return batch.error();
  const std::vector<std::byte> zeros(static_cast<std::size_t>(BlockBytes));
  if (auto stored = batch->AppendBlock(zeros); !stored) return stored.error();
  const std::span<const std::byte> bytes = batch->Bytes();
  constexpr std::size_t lengthField = 8;
  return std::vector<std::byte>(bytes.begin() + lengthField, bytes.end());
}

}  // namespace

Outcome<std::unique_ptr<ImageFileSink>> ImageFileSink::Open(const MessageTexts& texts, ImageWriter& writer,
                                                            CompressionLevel level, unsigned threads,
                                                            const std::string& imagePath,
                                                            std::int64_t rangeFirst) {
  auto batch = MakeBatch(writer.Format(), level);
  if (!batch) return batch.error();
  auto spare = MakeBatch(writer.Format(), level);
  if (!spare) return spare.error();
  std::optional<ParallelBlockEncoder> encoder;
  std::vector<std::byte> zeroStream;
  if (writer.Format() == ImageFormat::Headed) {
    auto opened = ParallelBlockEncoder::Open(level, threads);
    if (!opened) return opened.error();
    encoder.emplace(std::move(*opened));
    auto zeros = ZeroBlockStream(level);
    if (!zeros) return zeros.error();
    zeroStream = std::move(*zeros);
  }
  return std::unique_ptr<ImageFileSink>(new ImageFileSink(texts, writer, std::move(*batch), std::move(*spare),
                                                          std::move(encoder), std::move(zeroStream),
                                                          imagePath, rangeFirst));
}

ImageFileSink::ImageFileSink(const MessageTexts& texts, ImageWriter& writer, BlockBatch batch,
                             BlockBatch spare, std::optional<ParallelBlockEncoder> encoder,
                             std::vector<std::byte> zeroStream, std::string imagePath,
                             std::int64_t rangeFirst)
    : texts_(texts),
      batch_(std::move(batch)),
      batchWriter_(writer, std::move(spare)),
      encoder_(std::move(encoder)),
      zeroStream_(std::move(zeroStream)),
      imagePath_(std::move(imagePath)),
      rangeFirst_(rangeFirst) {}

ImageFileSink::~ImageFileSink() = default;

WriteReport ImageFileSink::Failed(const std::string& text) {
  WriteReport report;
  report.Stop = Failure::Because(text);
  return report;
}

WriteReport ImageFileSink::Put(std::int64_t index, std::int64_t sector, std::span<const std::byte> bytes) {
  justHanded_ = false;
  Outcome<void> stored;
  if (!encoder_) {
    stored = batch_.AppendBlock(bytes);
  } else {
    const bool inHand =
        index >= encodedFirst_ && index < encodedFirst_ + static_cast<std::int64_t>(encoded_.size());
    if (!inHand) {
      // This block and the following ones already read with it are
      // compressed together; blocks that need a read of their own come one
      // at a time.
      std::vector<std::span<const std::byte>> run{bytes};
      for (std::int64_t next = index + 1; feed_ != nullptr; ++next) {
        auto ahead = feed_->ReadAhead(next);
        if (!ahead) break;
        run.push_back(*ahead);
      }
      encodedFirst_ = index;
      if (auto made = encoder_->Encode(run, encoded_); !made) {
        encoded_.clear();
        stored = made.error();
      }
    }
    if (stored) {
      const auto& stream = encoded_[static_cast<std::size_t>(index - encodedFirst_)];
      stored = batch_.AppendEncodedBlock(stream, static_cast<std::int64_t>(bytes.size()) / BytesPerSector);
    }
  }
  if (!stored) {
    // A block left out would shift every later sector of the image.
    return Failed(FillPlaceholders(texts_.Details.strSCannotCompress,
                                   {std::to_string(rangeFirst_ + sector), stored.error().text}));
  }
  return HandWhenFull();
}

WriteReport ImageFileSink::PutFree(std::int64_t index, std::int64_t sector, std::int64_t sectors) {
  (void)index;
  justHanded_ = false;
  auto stored = encoder_ ? batch_.AppendEncodedBlock(zeroStream_, sectors) : batch_.AppendHole(sectors);
  if (!stored) {
    return Failed(FillPlaceholders(texts_.Details.strSCannotCompress,
                                   {std::to_string(rangeFirst_ + sector), stored.error().text}));
  }
  return HandWhenFull();
}

WriteReport ImageFileSink::HandWhenFull() {
  if (static_cast<std::int64_t>(batch_.ByteSize()) <= FlushThreshold) return {};
  return Hand();
}

// The batch goes to the writing thread, and an empty one comes back to be
// filled meanwhile. A write that failed shows at the next hand-over or at
// the end, and ends the job then.
WriteReport ImageFileSink::Hand() {
  const auto size = static_cast<std::int64_t>(batch_.ByteSize());
  if (auto handed = batchWriter_.Hand(batch_); !handed)
    return Failed(imagePath_ + ": " + handed.error().text);
  bytesHanded_ += size;
  justHanded_ = true;
  return {};
}

WriteReport ImageFileSink::Finish() {
  if (batch_.Empty()) return {};
  return Hand();
}

Outcome<void> ImageFileSink::WaitForWrites() { return batchWriter_.Wait(); }

}  // namespace drivecopy
