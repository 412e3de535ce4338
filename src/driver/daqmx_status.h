/*
 * The driver's status codes that aoquad reacts to, by name: the library's
 * player and self-test, and aoquad-run's texts. Plain C, so that the C
 * programs of the project can include it too. Every other code is passed
 * on as the driver gave it.
 */
#ifndef AOQUAD_DAQMX_STATUS_H
#define AOQUAD_DAQMX_STATUS_H

/* The generation stopped: the host's scans came too late, and the driver
 * never generates a scan twice (regeneration off). For a stream the host
 * ended, running dry after its last scan is its end. */
#define DAQMX_STATUS_RAN_DRY (-200290)
/* A write's timeout ended before all its scans fit in the buffer; the
 * scans that fit are counted. */
#define DAQMX_STATUS_NO_SPACE_YET (-200292)
/* A wait's timeout ended before the generation did. */
#define DAQMX_STATUS_WAIT_TIMED_OUT (-200560)
/* The device's name is not one the driver knows: no retry makes it appear. */
#define DAQMX_STATUS_UNKNOWN_DEVICE (-200220)
/* The module or the chassis's timing engine is in use by another task. */
#define DAQMX_STATUS_RESOURCE_RESERVED (-50103)
/* A property value the device cannot take (a voltage range among them). */
#define DAQMX_STATUS_VALUE_NOT_SUPPORTED (-200077)
/* An attribute the driver does not know, or that does not apply. */
#define DAQMX_STATUS_UNKNOWN_ATTRIBUTE (-200197)
#define DAQMX_STATUS_ATTRIBUTE_NOT_APPLICABLE (-200452)
/* A string attribute's buffer is too small for its value (which may have
 * grown since its size was asked). */
#define DAQMX_STATUS_BUFFER_TOO_SMALL (-200228)

#endif /* AOQUAD_DAQMX_STATUS_H */
