// A stopped-program session for the command tests: the agent with the real
// host (its guarded memory access) and an endpoint without transport that
// keeps every message the agent sends, sequence prefix and terminator cut.
#pragma once

#include <string>
#include <vector>

#include "debugger/agent/debug_agent.h"
#include "debugger/protocol/debug_message.h"
#include "tests/debugger/transportless_endpoint.h"
#include "tests/support/harness.h"
#include "values/variants/variant.h"

class CapturingEndpoint final : public TransportlessEndpoint {
 public:
  std::vector<std::string> sent;
  // What the next poll delivers, all in one delivery; a poll with nothing
  // queued delivers a resume, so that a stop always ends.
  std::vector<std::string> delivery;
  int polls = 0;
  void Poll() noexcept override {
    ++polls;
    std::vector<std::string> batch;
    batch.swap(delivery);
    if (batch.empty()) batch.push_back(std::to_string(sequenceCounter) + "|RESUME");
    for (const std::string& message : batch)
      if (owner) owner->MessageReceived(message);
  }

 protected:
  void Sent(std::string framed) noexcept override {
    const size_t bar = framed.find('|');
    if (!framed.empty() && framed.back() == '\n') framed.pop_back();
    sent.push_back(bar == std::string::npos ? framed : framed.substr(bar + 1));
  }
};

// On any leak-checked base (the allocation sweeps use their own).
template <class Base>
class CommandSessionOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    DebugAgentReset();
    DebugAgentState& agent = DebugAgent();
    agent.host = DebugHostMake();
    agent.host->GetterTable(agent.getters);
    endpoint_ = new CapturingEndpoint;
    agent.endpoint = endpoint_;
    agent.endpoint->owner = &agent.listener;
    agent.guard = 1;  // as while the program is stopped
  }
  void TearDown() override {
    DebugAgentReset();  // drops the retained lists as a resume would
    Base::TearDown();
  }

  // Dispatches "<counter>|<request>" and gives what the agent sent for it.
  std::vector<std::string> Run(const std::string& request, uint8_t* result = nullptr) {
    return RunRaw(std::to_string(endpoint_->sequenceCounter) + "|" + request, result);
  }
  std::vector<std::string> RunRaw(const std::string& message, uint8_t* result = nullptr) {
    endpoint_->sent.clear();
    const uint8_t r = DebugCommandDispatch(message);
    if (result) *result = r;
    return endpoint_->sent;
  }
  // The one reply to a request, "" when none came.
  std::string One(const std::string& request) {
    const std::vector<std::string> replies = Run(request);
    return replies.size() == 1 ? replies[0] : replies.empty() ? "" : "<several>";
  }
  // Releases what the stop kept alive, as the wait for resume does.
  void ReleaseRetained() {
    DebugAgentState& agent = DebugAgent();
    for (RuntimeObject* o : agent.retainedObjects) ObjectRelease(o);
    for (TextRecord* t : agent.retainedTexts) TextRelease(t);
    for (uint32_t v : agent.retainedValues) VariantRelease(v);
    agent.retainedObjects.clear();
    agent.retainedTexts.clear();
    agent.retainedValues.clear();
  }

  CapturingEndpoint* endpoint_ = nullptr;
};
using CommandSessionTest = CommandSessionOn<LeakCheckedTest>;

// HEX4 of an address, as replies write pointers.
inline std::string P(const void* address) {
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(address));
  return BytesToHex(&word, 4);
}
inline std::string P(uint32_t word) { return BytesToHex(&word, 4); }
