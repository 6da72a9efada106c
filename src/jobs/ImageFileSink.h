#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/BlockBatch.h"
#include "image/CompressionLevel.h"
#include "image/ImageWriter.h"
#include "image/ParallelBlockEncoder.h"
#include "jobs/BackgroundBatchWriter.h"
#include "jobs/BlockFeed.h"
#include "jobs/BlockSink.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// An image file as a create's sink: blocks are stored raw, or compressed on
// all cores (a block and those read together with it at once), gathered in
// a batch of about 32 MB and handed to a writing thread while the next batch
// fills. A free block becomes, in a headed image, the zlib stream of 65,536
// zero bytes (made once, no read, no compression), so that every reader
// restores zeros there; in a raw image a hole.
//
// A failure is reported as the report's Stop, worded for the job's failure
// line (the image's path and the cause, or the block that could not be
// compressed); the image is then no longer written.
class ImageFileSink final : public BlockSink {
 public:
  // Output is handed to the writing thread once a batch holds more than this.
  static constexpr std::int64_t FlushThreshold = 500 * 65536;

  // Makes the sink for `writer`'s format; `feed` gives the blocks read
  // together with the one in hand; `rangeFirst` is the source's first
  // sector (for the texts). Both must outlive the sink.
  static Outcome<std::unique_ptr<ImageFileSink>> Open(const MessageTexts& texts, ImageWriter& writer,
                                                      CompressionLevel level, unsigned threads,
                                                      const std::string& imagePath, std::int64_t rangeFirst);
  ~ImageFileSink() override;

  void SetFeed(const BlockFeed& feed) { feed_ = &feed; }

  WriteReport Put(std::int64_t index, std::int64_t sector, std::span<const std::byte> bytes) override;
  WriteReport PutFree(std::int64_t index, std::int64_t sector, std::int64_t sectors) override;
  // Hands over the batch in hand.
  WriteReport Finish() override;

  // Waits until everything handed over is in the file; the first failure.
  Outcome<void> WaitForWrites();

  // Bytes handed to the writing thread so far.
  std::int64_t BytesHanded() const { return bytesHanded_; }
  // Bytes in the batch being filled.
  std::int64_t BatchBytes() const { return static_cast<std::int64_t>(batch_.ByteSize()); }
  // True when the last block made a batch go to the writing thread.
  bool JustHanded() const { return justHanded_; }

 private:
  ImageFileSink(const MessageTexts& texts, ImageWriter& writer, BlockBatch batch, BlockBatch spare,
                std::optional<ParallelBlockEncoder> encoder, std::vector<std::byte> zeroStream,
                std::string imagePath, std::int64_t rangeFirst);
  WriteReport Failed(const std::string& text);
  // Hands the batch over when it passed the threshold.
  WriteReport HandWhenFull();
  WriteReport Hand();

  const MessageTexts& texts_;
  const BlockFeed* feed_ = nullptr;
  BlockBatch batch_;
  // Declared after the batch: its write ends before the batch is gone.
  BackgroundBatchWriter batchWriter_;
  std::optional<ParallelBlockEncoder> encoder_;  // headed images only
  std::vector<std::byte> zeroStream_;            // headed images only
  std::string imagePath_;
  std::int64_t rangeFirst_;
  // Compressed forms of the block in hand and those read with it.
  std::int64_t encodedFirst_ = 0;
  std::vector<std::vector<std::byte>> encoded_;
  std::int64_t bytesHanded_ = 0;
  bool justHanded_ = false;
};

}  // namespace drivecopy
