#pragma once
// A test run once over http (parameter false) and once over https (true):
// for https a certificate for 127.0.0.1 is made and trusted for the test.
#include "support/MakeCertificate.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>
#include <memory>

namespace nettest {

class SchemeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            MAKE_CERTIFICATE(cert, "IP:127.0.0.1");
            trust = std::make_unique<TrustedCertificates>(cert.CertFile());
        }
    }
    // The certificate a scripted site serves with, or none for plain http.
    const TestCertificate* Tls() const { return GetParam() ? &cert : nullptr; }

    TestCertificate cert;
    std::unique_ptr<TrustedCertificates> trust;
};

}  // namespace nettest
