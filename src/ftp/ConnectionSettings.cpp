/*
 * Copies a session's connection settings into a standalone value and back onto another session,
 * field by field, so that a second connection opens with the same server, login, encryption,
 * proxy, passive mode, data port range, listing limits and time-outs. Of and ApplyTo handle the
 * same fields in the same order, and a field added to the struct has to be added to both. ApplyTo
 * also writes KnownFacts from Facts, which Of leaves empty: the caller fills Facts itself once it
 * knows the session is logged in.
 */
#include "ConnectionSettings.h"

namespace lumatrove {

TNetFTPConnectionSettings TNetFTPConnectionSettings::Of(const TNetFTP& s) {
    // Facts is left empty here, so ApplyTo on this value clears the target's KnownFacts unless the
    // caller sets it.
    TNetFTPConnectionSettings c;
    c.Host = s.Host;
    c.Port = s.Port;
    c.ConnectTimeout = s.ConnectTimeout;
    c.ReadTimeout = s.ReadTimeout;
    c.WriteTimeout = s.WriteTimeout;
    c.BoundIP = s.BoundIP;
    c.Username = s.Username;
    c.Password = s.Password;
    c.UseTLS = s.UseTLS;
    c.Passive = s.Passive;
    c.UseMLIS = s.UseMLIS;
    c.UseExtensionDataPort = s.UseExtensionDataPort;
    c.TryNATFastTrack = s.TryNATFastTrack;
    c.ProxySettings = s.ProxySettings;
    c.ClientInfo = s.ClientInfo;
    c.TransferTimeout = s.TransferTimeout;
    c.DataPortMin = s.DataPortMin;
    c.DataPortMax = s.DataPortMax;
    c.ExternalIP = s.ExternalIP;
    c.DataIdleTimeout = s.DataIdleTimeout;
    c.PendingReplyTimeout = s.PendingReplyTimeout;
    c.MaxListingBytes = s.MaxListingBytes;
    c.MaxListingNames = s.MaxListingNames;
    return c;
}

// Overwrites every listed field of the target, defaults included.
void TNetFTPConnectionSettings::ApplyTo(TNetFTP& s) const {
    s.Host = Host;
    s.Port = Port;
    s.ConnectTimeout = ConnectTimeout;
    s.ReadTimeout = ReadTimeout;
    s.WriteTimeout = WriteTimeout;
    s.BoundIP = BoundIP;
    s.Username = Username;
    s.Password = Password;
    s.UseTLS = UseTLS;
    s.Passive = Passive;
    s.UseMLIS = UseMLIS;
    s.UseExtensionDataPort = UseExtensionDataPort;
    s.TryNATFastTrack = TryNATFastTrack;
    s.ProxySettings = ProxySettings;
    s.ClientInfo = ClientInfo;
    s.TransferTimeout = TransferTimeout;
    s.DataPortMin = DataPortMin;
    s.DataPortMax = DataPortMax;
    s.ExternalIP = ExternalIP;
    s.DataIdleTimeout = DataIdleTimeout;
    s.PendingReplyTimeout = PendingReplyTimeout;
    s.MaxListingBytes = MaxListingBytes;
    s.MaxListingNames = MaxListingNames;
    // Assigned even when Facts is empty, so facts the target already held are dropped and its
    // login asks for them again.
    s.KnownFacts = Facts;
}

} // namespace lumatrove
