// The inter-process channel object: a framework object through which an
// application exchanges raw bytes with another process over a named local
// endpoint (a named pipe of this machine). Bytes go through exactly as
// written: no framing. The connection's notifications become the object's
// DataAvailable, Connected and Error events, raised inside the calls during
// which the connection does its work (Poll above all).
//
// The path names the endpoint; the pipe is always "\\.\pipe\" followed by
// the path, so no path reaches another machine or anything but a pipe: a
// path that starts with two separators, has a "." or ".." component,
// holds a zero byte, is not UTF-8 or is longer than 247 bytes is refused
// with the Error event (code 123, a bad name); the connection applies the
// same rules (debugger/channel/pipe_name.h). A listening pipe refuses remote clients and admits the current
// user only; a connecting one talks only to a server of the same user.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"
#include "debugger/channel/local_connection.h"

// Error codes of the Error event besides the connection's own: no path set,
// and a path refused.
constexpr int32_t kLocalChannelNoPath = 106;
constexpr int32_t kLocalChannelBadPath = 123;

class LocalChannelAdapter;

// The object's private data.
struct LocalChannelData {
  LocalChannelAdapter* adapter;  // owned
  LocalConnection* connection;   // owned; its owner is the adapter
  StringRecord* path;            // one reference, or null
  int32_t lastError;
};
static_assert(sizeof(LocalChannelData) == 16);
static_assert(offsetof(LocalChannelData, adapter) == 0);
static_assert(offsetof(LocalChannelData, connection) == 4);
static_assert(offsetof(LocalChannelData, path) == 8);
static_assert(offsetof(LocalChannelData, lastError) == 12);

// LocalPipeClass and LocalPipeDescriptor: the class the application's own
// "LocalPipe" class links to.
RT_DECLARE_BUILTIN_CLASS(LocalPipe);

// ---- Entry points -------------------------------------------------------------------
// Each takes the channel object first. A null object (or one of another
// class) is a failed check, and the entry returns false, 0 or null without
// touching anything.

// The class reference, its events (DataAvailable, Connected, Error) resolved.
RT_ENTRY ClassRef* LocalChannelClassRef() noexcept;
// Stores the path (borrowed holder; a reference of its own, the old one
// released). A null holder or record clears it.
RT_ENTRY void LocalChannelPathSet(RuntimeObject* channel, StringRecord** path) noexcept;
// The path with a new reference for the caller, or null.
RT_ENTRY StringRecord* LocalChannelPathGet(RuntimeObject* channel) noexcept;
// True when the stored error code is not 0 (asks the connection nothing).
RT_ENTRY RtBool LocalChannelHasError(RuntimeObject* channel) noexcept;
// Stores the connection's last error code and returns it.
RT_ENTRY int32_t LocalChannelLastErrorCode(RuntimeObject* channel) noexcept;
// Connects to, or listens under, the path: without a path the Error event
// runs at once with code 106; a refused path, with 123. An empty path does
// nothing. Success is the Connected event of a later poll.
RT_ENTRY void LocalChannelConnect(RuntimeObject* channel) noexcept;
RT_ENTRY void LocalChannelListen(RuntimeObject* channel) noexcept;
// Lets the connection work; the events run inside.
RT_ENTRY void LocalChannelPoll(RuntimeObject* channel) noexcept;
// Polls, then sends what is queued as far as the pipe takes it; true when
// nothing is left queued.
RT_ENTRY RtBool LocalChannelPollAndFlush(RuntimeObject* channel) noexcept;
// Shuts the connection down and closes it, unread bytes dropped.
RT_ENTRY void LocalChannelClose(RuntimeObject* channel) noexcept;
// The first `count` received bytes, consumed; all of them, consumed; or all
// of them without consuming. A new string (the caller's reference) whose
// encoding is the encoding object's, or 0xFFFF without one; null when
// nothing is there.
RT_ENTRY StringRecord* LocalChannelRead(RuntimeObject* channel, int32_t count,
                                        RuntimeObject* encoding) noexcept;
RT_ENTRY StringRecord* LocalChannelReadAll(RuntimeObject* channel, RuntimeObject* encoding) noexcept;
RT_ENTRY StringRecord* LocalChannelLookahead(RuntimeObject* channel,
                                             RuntimeObject* encoding) noexcept;
// Queues the text's bytes (borrowed holder) and sends what the pipe takes;
// a null text writes nothing.
RT_ENTRY void LocalChannelWrite(RuntimeObject* channel, StringRecord** text) noexcept;
// True while connected.
RT_ENTRY RtBool LocalChannelIsConnected(RuntimeObject* channel) noexcept;
// True when not connected and nothing is left to read.
RT_ENTRY RtBool LocalChannelIsEnded(RuntimeObject* channel) noexcept;
// Received bytes not yet read.
RT_ENTRY int32_t LocalChannelBytesAvailable(RuntimeObject* channel) noexcept;
// Written bytes the pipe has not taken yet.
RT_ENTRY int32_t LocalChannelBytesLeftToWrite(RuntimeObject* channel) noexcept;
// True while listening for a peer.
RT_ENTRY RtBool LocalChannelIsListening(RuntimeObject* channel) noexcept;

// True when `path` (bytes) may follow the local pipe prefix: see the header
// note.
bool LocalChannelPathAllowed(const uint8_t* path, uint32_t length) noexcept;
