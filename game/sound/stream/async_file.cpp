// The asynchronous file object of the voice streams.
#include "game/sound/stream/async_file.h"

namespace {

// Both list entries at the end pass this value; SndFile_StaticInit ignores a call with any other.
constexpr s32 kAsyncFileStaticPriority = 0xFFFF;

// The path is not set here: Poll reads it for an open request alone, and Open fills it when it
// records one.
void async_file_construct(SndAsyncFileP f) {
  f->retry_switch = 1;
  f->offset = 0;
  f->fd = -1;
  f->request = kSndFileNone;
  f->retry_pending = 0;
  f->open_flags = f->open_mode = 0;
  f->origin = 0;
  f->buffer = f->size = 0;
}

}  // namespace

GAME_BODY(SndAsyncFile_ConstructBase, SndAsyncFileP, SndAsyncFileP file) {
  async_file_construct(file);
  return file;
}

GAME_BODY(SndAsyncFile_Construct, SndAsyncFileP, SndAsyncFileP file) {
  async_file_construct(file);
  return file;
}

GAME_BODY(SndAsyncFile_Open, s32, SndAsyncFileP file, Ptr<const char> path, u32 flags, u32 mode) {
  const s32 fd = os::sceIoOpenAsync(g, path, static_cast<s32>(flags), static_cast<s32>(mode));
  // A refused open returns before the record is touched, so the request remembered earlier stays
  // the one Poll would repeat.
  if (fd < 0) return fd;
  file->request = kSndFileOpen;
  // Kept for a re-issue: at most 127 characters, always terminated.
  guest_fill(file.at(&SndAsyncFile::path), 0, sizeof(SndAsyncFile::path));
  guest_copy_str(file.at(&SndAsyncFile::path), path.addr());
  file->open_flags = flags;
  file->open_mode = mode;
  file->retry_pending = 0;
  return fd;
}

GAME_BODY(SndAsyncFile_Seek, s32, SndAsyncFileP file, s32 fd, s64 offset, s32 origin) {
  // Unlike in Open, the request is recorded whatever the call returns, so a refused seek is also
  // there for Poll to repeat. Read does the same.
  const s32 r = os::sceIoLseekAsync(g, fd, offset, origin);
  file->offset = offset;
  file->fd = fd;
  file->origin = origin;
  file->request = kSndFileSeek;
  file->retry_pending = 0;
  return r;
}

GAME_BODY(SndAsyncFile_Read, s32, SndAsyncFileP file, s32 fd, u32 buffer, u32 size) {
  const s32 r = os::sceIoReadAsync(g, fd, buffer, size);
  file->fd = fd;
  file->buffer = buffer;
  file->size = size;
  file->request = kSndFileRead;
  file->retry_pending = 0;
  return r;
}

GAME_BODY(SndAsyncFile_Poll, s32, SndAsyncFileP file, s32 fd, Ptr<s64> result) {
  if (file->retry_pending == 0) {
    const s32 r = os::sceIoPollAsync(g, fd, result);
    if (r > 0) return r;  // still busy
    // A finished request is judged by the sign of its 64-bit result, taken from the high word at
    // +4: 4096 bytes read leave 0 there and return 0, a negative code makes it negative and
    // returns -1. Without a result pointer the outcome goes unseen and 0 comes back.
    if (r == 0) return result && result.load<s32>(4) < 0 ? -1 : 0;
    file->retry_pending = 1;  // the poll itself failed: report busy, issue again next time
    return 1;
  }
  // With the switch off, a failed poll keeps answering busy until the switch is turned on or a new
  // request clears retry_pending.
  if (file->retry_switch == 0) return 1;
  switch (file->request) {
    case kSndFileOpen:
      // A refused open leaves the retry pending, so the next Poll tries again. The seek and read
      // cases clear it whatever their call returns, and the next poll judges them.
      if (os::sceIoOpenAsync(g, file.at(&SndAsyncFile::path), static_cast<s32>(file->open_flags),
                             static_cast<s32>(file->open_mode)) >= 0)
        file->retry_pending = 0;
      return 1;
    case kSndFileSeek:
      os::sceIoLseekAsync(g, file->fd, file->offset, file->origin);
      file->retry_pending = 0;
      return 1;
    case kSndFileRead:
      os::sceIoReadAsync(g, file->fd, file->buffer, file->size);
      file->retry_pending = 0;
      return 1;
    case kSndFileNone: return 0;  // nothing to issue again; the retry stays pending
    default: file->retry_pending = 0; return 1;
  }
}

GAME_BODY(SndAsyncFile_SetRetry, void, SndAsyncFileP file, u32 on) { file->retry_switch = on; }

GAME_BODY(SndFile_Open, s32, Ptr<const char> path, u32 flags, u32 mode) {
  return SndAsyncFile_Open(g, g_SndAsyncFile.ptr(), path, flags, mode);
}

GAME_BODY(SndFile_Seek, s32, s32 fd, s64 offset, s32 origin) {
  return SndAsyncFile_Seek(g, g_SndAsyncFile.ptr(), fd, offset, origin);
}

GAME_BODY(SndFile_Read, s32, s32 fd, u32 buffer, u32 size) {
  return SndAsyncFile_Read(g, g_SndAsyncFile.ptr(), fd, buffer, size);
}

GAME_BODY(SndFile_Poll, s32, s32 fd, Ptr<s64> result) { return SndAsyncFile_Poll(g, g_SndAsyncFile.ptr(), fd, result); }

GAME_BODY(SndFile_SetRetry, void, u32 on) { SndAsyncFile_SetRetry(g, g_SndAsyncFile.ptr(), on); }

GAME_BODY(SndFile_StaticInit, void, s32 initialise, s32 priority) {
  // Construction needs initialise 1, so the call from SndFile_GlobalDtor changes nothing.
  if (initialise == 1 && priority == kAsyncFileStaticPriority) SndAsyncFile_Construct(g, g_SndAsyncFile.ptr());
}

GAME_BODY(SndFile_GlobalCtor, void) { SndFile_StaticInit(g, 1, kAsyncFileStaticPriority); }

GAME_BODY(SndFile_GlobalDtor, void) { SndFile_StaticInit(g, 0, kAsyncFileStaticPriority); }
