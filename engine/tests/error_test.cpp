/*
 * Checks that an error's text is the description it was built from and decides equality, and that
 * the cancellation check throws its own type only after a stop was requested.
 */
#include "sorvo/error.h"

#include <gtest/gtest.h>

TEST(ErrorTest, MessageIsTheDescriptionAndDecidesEquality) {
  const SorvoError a("The source needs a header row.");
  EXPECT_STREQ(a.what(), "The source needs a header row.");
  EXPECT_EQ(a.errorDescription(), a.message());
  EXPECT_EQ(a, SorvoError("The source needs a header row."));
  EXPECT_FALSE(a == SorvoError("Other."));
}

TEST(ErrorTest, CancellationIsItsOwnTypeAndOnlyThrownOnceRequested) {
  std::stop_source source;
  EXPECT_NO_THROW(sorvo_check_cancel(source.get_token()));
  source.request_stop();
  EXPECT_THROW(sorvo_check_cancel(source.get_token()), SorvoCancelled);
  // A handler for SorvoError therefore lets a cancellation pass.
  static_assert(!std::is_base_of_v<SorvoError, SorvoCancelled>);
}
