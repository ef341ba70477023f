#!/usr/bin/python3
"""Writes a throw-away certificate authority and server certificates for loopback TLS tests.

Usage: test_pki.py FOLDER [NAME ...]

FOLDER receives:
  ca.pem                      the test authority, to trust through SSL_CERT_FILE
  localhost.pem/.key          a server certificate for "localhost" issued by that authority
  other-name.pem/.key         a certificate issued by the same authority for "other.example" only
  untrusted.pem/.key          a certificate for "localhost" issued by a second authority that
                              nobody trusts
  named.pem/.key              with NAMEs given: a certificate for all of them, from the test authority
Keys are P-256 and certificates are valid from one day before to one day after now.
"""

import datetime
import ipaddress
import sys
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _validity(builder):
    now = datetime.datetime.now(datetime.timezone.utc)
    return builder.not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=1))


def make_authority(common_name):
    key = ec.generate_private_key(ec.SECP256R1())
    builder = (
        x509.CertificateBuilder()
        .subject_name(_name(common_name))
        .issuer_name(_name(common_name))
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=False, content_commitment=False, key_encipherment=False,
                data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                encipher_only=False, decipher_only=False,
            ),
            critical=True,
        )
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
    )
    return key, _validity(builder).sign(key, hashes.SHA256())


def make_server(authority_key, authority_cert, dns_name, ip_addresses=(), other_names=()):
    """A server certificate for dns_name and other_names, and for the given IP addresses as IP names."""
    key = ec.generate_private_key(ec.SECP256R1())
    names = [x509.DNSName(name) for name in (dns_name, *other_names)]
    names += [x509.IPAddress(ipaddress.ip_address(ip)) for ip in ip_addresses]
    builder = (
        x509.CertificateBuilder()
        .subject_name(_name(dns_name))
        .issuer_name(authority_cert.subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(x509.SubjectAlternativeName(names), critical=False)
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(authority_key.public_key()), critical=False
        )
    )
    return key, _validity(builder).sign(authority_key, hashes.SHA256())


def write_pair(folder, stem, key, cert):
    (folder / f"{stem}.pem").write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    (folder / f"{stem}.key").write_bytes(
        key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
        )
    )


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)

    ca_key, ca_cert = make_authority("Velmarix Test Authority")
    (folder / "ca.pem").write_bytes(ca_cert.public_bytes(serialization.Encoding.PEM))
    write_pair(folder, "localhost", *make_server(ca_key, ca_cert, "localhost"))
    write_pair(folder, "other-name", *make_server(ca_key, ca_cert, "other.example"))
    if len(sys.argv) > 2:
        write_pair(folder, "named", *make_server(ca_key, ca_cert, sys.argv[2], other_names=sys.argv[3:]))

    stranger_key, stranger_cert = make_authority("Unknown Test Authority")
    write_pair(folder, "untrusted", *make_server(stranger_key, stranger_cert, "localhost"))


if __name__ == "__main__":
    main()
