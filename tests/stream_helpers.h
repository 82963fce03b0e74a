// Shared by the stream and pass-through tests: a call that is left running,
// and the stand-in service's address as the base URL.
#pragma once
#include <future>
#include <string>

#include "fake_service/fake_service.h"
#include "fake_service/routes_streams.h"
#include "service/service_client.h"
#include "test_app.h"

namespace corvane::testing {

// Dispatches a call and hands back its answer to come.
inline std::shared_future<Answer> start_call(Dispatcher& dispatcher, const std::string& name, json args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future().share();
  bool handled = dispatcher.dispatch(Call{name, std::move(args)}, [promise](bool ok, const std::string& text) {
    promise->set_value(Answer{true, ok, text});
  });
  if (!handled) promise->set_value(Answer{false, false, command_not_found(name)});
  return future;
}

inline bool answered_within(const std::shared_future<Answer>& f, int ms) {
  return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// The stand-in service as the base URL, a signed-in user, and the service
// time-outs put back afterwards. The service goes first, so a stream a
// failed test left open ends before the application waits for its tasks.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
    app.state.auth_token.set("tok");
  }
  void TearDown() override { service_timeouts() = saved_; }

  TestApp app;
  fake::FakeService svc;

 private:
  ServiceTimeouts saved_ = service_timeouts();
};

}  // namespace corvane::testing
