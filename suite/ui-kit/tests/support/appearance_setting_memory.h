/*
 * Keeps one optional string in memory for tests, replacing it on write and then emitting
 * changed().
 */
#pragma once

#include <optional>

#include "tarvik_ui/appearance.h"

// An appearance setting held in memory, counting its writes.
class MemoryAppearanceSetting : public AppearanceSetting {
 public:
  explicit MemoryAppearanceSetting(std::optional<QString> stored = std::nullopt) : stored_(std::move(stored)) {}
  std::optional<QString> read() const override { return stored_; }
  void write(const QString& value) override {
    stored_ = value;
    ++writes_;
    // Comes after the store, so a slot that calls read() sees the new value; writing an equal
    // value signals too.
    emit changed();
  }
  int writes() const { return writes_; }

 private:
  std::optional<QString> stored_;
  int writes_ = 0;
};
