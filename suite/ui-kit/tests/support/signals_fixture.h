/*
 * Gives telemetry tests a local HTTPS server, a settings file and a way to build TarvikSignals
 * objects that talk to both. SetUp writes the certificate and opens the settings; a test then
 * calls make() with a table from info(), acts on the result, and reads what the server received
 * through settle(), body() and eventNames(). The server and the settings live for the whole test,
 * so requests and stored values carry over from one make() to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "support/telemetry_https_server_fixture.h"
#include "tarvik/corvel_client.h"
#include "tarvik/defaults.h"
#include "tarvik/telemetry_session.h"
#include "tarvik_ui/tarvik_signals.h"

// A real HTTPS telemetry service on 127.0.0.1 with a certificate made for
// the test, a settings store in a temp folder, and TarvikSignals objects
// whose client trusts only that certificate.
class SignalsFixture : public ::testing::Test {
 protected:
  static constexpr char kApp[] = "com.tarvik.sorvo";

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    caFile_ = certificate_.writePEM(folder_.path().toStdString(), "ca.pem");
    defaults_ = std::make_unique<TarvikDefaults>(folder_.path().toStdString() + "/settings.json");
  }

  // Ends the signals object while the settings and the server it was built for still exist.
  void TearDown() override { signals_.reset(); }

  InfoDictionary info(bool configured = true) const {
    InfoDictionary table{{"CFBundleIdentifier", kApp},
                         {"CFBundleShortVersionString", "1.2"},
                         {"CFBundleVersion", "45"},
                         {"CFBundleDisplayName", "Tarvik Sorvo"}};
    if (configured) {
      // The /base prefix shows up in the request paths, which is why eventNames() looks for
      // /base/v1/events.
      table["TarvikCorvelEndpoint"] = server_.base() + "/base";
      table["TarvikCorvelKey"] = "test-key";
    }
    return table;
  }

  TarvikSignals& make(const InfoDictionary& table) {
    CorvelTransportOptions transport;
    transport.caFile = caFile_;
    auto client = std::make_unique<CorvelClient>(CorvelConfiguration::fromInfo(table),
                                                 AppSignalContext::current(table), transport);
    // The new object is built before the old one is destroyed, so a test that wants no overlap
    // resets signals_ first. References from an earlier make() dangle after this.
    signals_ = std::make_unique<TarvikSignals>(table, *defaults_, std::move(client));
    return *signals_;
  }

  std::string markerKey() const { return TelemetrySession(*defaults_, kApp).markerKey(); }
  std::string updateKey() const { return TelemetrySession(*defaults_, kApp).updateKey(); }

  // Waits (with the event loop running) for `count` requests, then a
  // little longer so that any extra request would show.
  std::vector<TelemetryHttpsServer::Request> settle(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.requests().size() >= count; }, 20000));
    QTest::qWait(300);
    // Returns the requests since the test began, not just new ones; settle(0) is a plain 300 ms
    // wait for showing that nothing was sent.
    return server_.requests();
  }

  static QJsonObject body(const TelemetryHttpsServer::Request& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  }

  static std::vector<std::string> eventNames(const std::vector<TelemetryHttpsServer::Request>& requests) {
    std::vector<std::string> names;
    for (const auto& r : requests)
      if (r.path == "/base/v1/events") names.push_back(body(r).value("name").toString().toStdString());
    return names;
  }

  QTemporaryDir folder_;
  TestCertificate certificate_{"IP:127.0.0.1"};
  TelemetryHttpsServer server_{certificate_};
  std::string caFile_;
  std::unique_ptr<TarvikDefaults> defaults_;
  std::unique_ptr<TarvikSignals> signals_;
};
