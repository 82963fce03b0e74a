// The stand-in service as a program: prints "listening <url>" on its first
// line of standard output and serves until it is terminated.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "fake_service/fake_service.h"

int main(int argc, char** argv) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  corvane::fake::FakeService service;
  corvane::fake::RouteRegistrar::add_all(service);
  std::cout << "listening " << service.url() << std::endl;

  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
