/*
 * Wraps a LocalConnection in a reference-counted runtime object and turns the connection's
 * callbacks into calls of the object's event handlers. Construction gives each object an adapter
 * and a connection that reports to it; the entry points that take an object reach both through
 * DataOf. Calls go down through data->connection, and notifications raised meanwhile come back
 * through the adapter's Notify to Raise on the same stack. A handler can therefore run before the
 * entry point returns and drop the last outside reference, so entry points that let the connection
 * work hold the object first. All channels share the event slots in g_events.
 */
#include "debugger/ipc/local_channel.h"

#include <new>

#include "core/base/check.h"
#include "debugger/channel/pipe_name.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// The values index g_events, so both must keep the same order.
enum EventIndex { kDataAvailableEvent, kConnectedEvent, kErrorEvent };

EventIndexPair g_events[3] = {{"DataAvailable", 0}, {"Connected", 0}, {"Error", 0}};

// Runs the handler synchronously. An event whose slot is not resolved, or that has no handler on
// this object, is dropped silently.
void Raise(RuntimeObject* channel, EventIndex event) {
  LocalChannelClassRef();  // resolves the slots once the class is known
  const int32_t slot = g_events[event].slot;
  if (slot < 1) return;
  if (void* handler = EventHandlerGet(channel, slot))
    reinterpret_cast<void (*)(RuntimeObject*)>(handler)(channel);
}

// Null after a failed check, so callers test the result before using any field. A non-null result
// may still have a null connection, when construction ran out of memory.
LocalChannelData* DataOf(RuntimeObject* channel) {
  if (!channel) {
    RT_CHECK_FAILED("Inter-process channel object is nil");
    return nullptr;
  }
  return static_cast<LocalChannelData*>(ClassPrivateData(&LocalPipeDescriptor, channel));
}

// Keeps the object alive across a call whose events may release it.
class Hold {
 public:
  // The release at the end of the scope may be the last one and destroy the object with its
  // private data, so nothing may use that data after the hold ends.
  explicit Hold(RuntimeObject* object) : object_(object) { ObjectRetain(object); }
  ~Hold() { ObjectRelease(object_); }
  // A copy would release the same reference twice.
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  RuntimeObject* object_;
};

// Sets the encoding on the record itself and passes the same reference on; the bytes are not
// converted. An encoding object without data gives Unknown, just as no encoding object does.
StringRecord* Tagged(StringRecord* text, RuntimeObject* encoding) {
  if (!text) return nullptr;
  TextEncodingObjectData* data = encoding ? TextEncodingObjectDataOf(encoding) : nullptr;
  text->encoding = data ? data->encoding : Encoding::Unknown;
  return text;
}

// Declared ahead because the operations table needs their addresses, while their bodies need the
// complete adapter class below.
void LocalChannelConstruct(void* privateData, RuntimeObject* object);
void LocalChannelDestruct(void* privateData, RuntimeObject* object);
const ClassDescriptorOperations kOperations = {&LocalChannelConstruct, &LocalChannelDestruct};

}  // namespace

// The connection's owner: turns its notifications into the object's events.
class LocalChannelAdapter final : public ConnectionListener {
 public:
  RT_HEAP_ALLOCATED
  explicit LocalChannelAdapter(RuntimeObject* channel) : channel_(channel) {}
  // After this a notification stops at the failed check in Notify instead of reaching an object
  // that is going away.
  void Forget() { channel_ = nullptr; }
  void DataAvailable(const void* connection) noexcept override {
    Notify(connection, kDataAvailableEvent, 0);
  }
  void Connected(const void* connection) noexcept override {
    Notify(connection, kConnectedEvent, 0);
  }
  void Error(const void* connection, int32_t code) noexcept override {
    Notify(connection, kErrorEvent, code);
  }

 private:
  // Connecting without a path, for example, arrives as Error(nullptr, 106): lastError becomes 106
  // and the Error handler runs before LocalChannelConnect returns.
  void Notify(const void* connection, EventIndex event, int32_t code) {
    RuntimeObject* channel = channel_;
    if (!channel) {
      RT_CHECK_FAILED("Channel notification without its object");
      return;
    }
    LocalChannelData* data = DataOf(channel);
    // A null connection marks an error that Open reports itself; a notification from any
    // connection but the object's own is ignored.
    if (!data || (connection && connection != data->connection)) return;
    // Stored before the event is raised, so a handler that asks LocalChannelHasError already gets
    // true.
    if (event == kErrorEvent) data->lastError = code;
    // A handler may close or drop the object; this adapter may be gone once
    // the hold ends, so nothing of it is touched afterwards.
    Hold hold(channel);
    Raise(channel, event);
  }
  RuntimeObject* channel_;  // not retained
};

namespace {

void LocalChannelConstruct(void* privateData, RuntimeObject* object) {
  auto* data = static_cast<LocalChannelData*>(privateData);
  data->adapter = new (std::nothrow) LocalChannelAdapter(object);
  // The connection takes the adapter as its listener, so the adapter must exist first. If either
  // allocation fails, connection stays null and the entry points that need it do nothing or return
  // 0 or null.
  data->connection = data->adapter ? new (std::nothrow) LocalConnection(data->adapter) : nullptr;
  data->path = nullptr;
  data->lastError = 0;
  if (!data->connection) RT_CHECK_FAILED("No memory for an inter-process channel");
}

void LocalChannelDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<LocalChannelData*>(privateData);
  StringRelease(data->path);
  data->path = nullptr;
  // The connection first: it still points at the adapter until it is gone.
  delete data->connection;
  data->connection = nullptr;
  if (data->adapter) data->adapter->Forget();
  delete data->adapter;
  data->adapter = nullptr;
}

void Open(RuntimeObject* channel, bool listen) {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection || !data->adapter) return;
  // Taken before the path checks because the refusals below already run the Error handler, which
  // may release the channel.
  Hold hold(channel);
  if (!data->path) {
    data->adapter->Error(nullptr, kLocalChannelNoPath);
    return;
  }
  if (data->path->length == 0) return;
  if (!LocalChannelPathAllowed(StringBytes(data->path), data->path->length)) {
    data->adapter->Error(nullptr, kLocalChannelBadPath);
    return;
  }
  // The name is handed over on each open, so a path set later takes effect only at the next
  // Connect or Listen.
  data->connection->NameSet(data->path);
  if (listen)
    data->connection->Listen();
  else
    data->connection->Connect();
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(LocalPipe, nullptr, nullptr, sizeof(RuntimeObject), LocalChannelData,
                        &kOperations);

bool LocalChannelPathAllowed(const uint8_t* path, uint32_t length) noexcept {
  return PipeNameAllowed(path, length);
}

RT_ENTRY ClassRef* LocalChannelClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "LocalPipe", g_events, 3);
}

RT_ENTRY void LocalChannelPathSet(RuntimeObject* channel, StringRecord** path) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data) return;
  StringRecord* record = path ? *path : nullptr;
  // Retained before the old path is released: setting the record that is already stored could
  // otherwise free it in between.
  StringRetainRecord(record);
  StringRelease(data->path);
  data->path = record;
}

RT_ENTRY StringRecord* LocalChannelPathGet(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data) return nullptr;
  StringRetainRecord(data->path);
  return data->path;
}

RT_ENTRY RtBool LocalChannelHasError(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  return RtBoolOf(data && data->lastError != 0);
}

RT_ENTRY int32_t LocalChannelLastErrorCode(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return 0;
  // LocalChannelHasError reads this stored code, so a 0 from the connection also makes that answer
  // false.
  data->lastError = data->connection->LastError();
  return data->lastError;
}

RT_ENTRY void LocalChannelConnect(RuntimeObject* channel) noexcept { Open(channel, false); }
RT_ENTRY void LocalChannelListen(RuntimeObject* channel) noexcept { Open(channel, true); }

RT_ENTRY void LocalChannelPoll(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return;
  Hold hold(channel);
  data->connection->Poll();
}

RT_ENTRY RtBool LocalChannelPollAndFlush(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return 0;
  Hold hold(channel);
  data->connection->Poll();
  // A handler may have closed the channel, but the object is still held.
  return RtBoolOf(data->connection->Flush());
}

RT_ENTRY void LocalChannelClose(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return;
  Hold hold(channel);
  data->connection->Close();
}

RT_ENTRY StringRecord* LocalChannelRead(RuntimeObject* channel, int32_t count,
                                        RuntimeObject* encoding) noexcept {
  LocalChannelData* data = DataOf(channel);
  // The sign is checked before the cast: a count of -1 would otherwise ask for 4294967295 bytes.
  if (!data || !data->connection || count <= 0) return nullptr;
  return Tagged(data->connection->Read(uint32_t(count)), encoding);
}

RT_ENTRY StringRecord* LocalChannelReadAll(RuntimeObject* channel, RuntimeObject* encoding) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return nullptr;
  return Tagged(data->connection->ReadAll(), encoding);
}

RT_ENTRY StringRecord* LocalChannelLookahead(RuntimeObject* channel,
                                             RuntimeObject* encoding) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return nullptr;
  return Tagged(data->connection->Lookahead(), encoding);
}

RT_ENTRY void LocalChannelWrite(RuntimeObject* channel, StringRecord** text) noexcept {
  LocalChannelData* data = DataOf(channel);
  StringRecord* record = text ? *text : nullptr;
  if (!data || !data->connection || !record) return;
  Hold hold(channel);
  // The caller's holder is only borrowed, so a reference is added for the record passed to Write;
  // it is not released here.
  StringRetainRecord(record);
  data->connection->Write(record);
}

RT_ENTRY RtBool LocalChannelIsConnected(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  return RtBoolOf(data && data->connection && data->connection->IsConnected());
}

RT_ENTRY RtBool LocalChannelIsEnded(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  if (!data || !data->connection) return 0;
  // With 5 unread bytes after the peer has gone this is still false, and turns true once they are
  // read. A channel without a connection object reports false above.
  return RtBoolOf(!data->connection->IsConnected() && data->connection->BytesAvailable() == 0);
}

RT_ENTRY int32_t LocalChannelBytesAvailable(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  return data && data->connection ? int32_t(data->connection->BytesAvailable()) : 0;
}

RT_ENTRY int32_t LocalChannelBytesLeftToWrite(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  return data && data->connection ? int32_t(data->connection->PendingWriteBytes()) : 0;
}

RT_ENTRY RtBool LocalChannelIsListening(RuntimeObject* channel) noexcept {
  LocalChannelData* data = DataOf(channel);
  return RtBoolOf(data && data->connection && data->connection->IsListening());
}
