/*
 * Builds a connection and client only to prove both compile.
 */
#include "servermethods1client.h"
#include <gtest/gtest.h>
TEST(Compile, Client) { varnel::ServerConnection c; varnel::TServerMethods1Client client(c); (void)client; }
